#include "devservice/http_connection.h"

#include "devservice/http_request_parser.h"

#include <QSslSocket>

namespace kes::dev {

namespace {
constexpr qint64 kChunk = 256 * 1024;
constexpr qint64 kHighWater = 2 * 1024 * 1024;
constexpr int kTickMs = 20;
} // namespace

HttpConnection::HttpConnection(QSslSocket* socket, Handler handler, QObject* parent)
    : QObject(parent), m_socket(socket), m_handler(std::move(handler)) {
    socket->setParent(this);
    connect(socket, &QSslSocket::readyRead, this, &HttpConnection::onReadyRead);
    connect(socket, &QSslSocket::bytesWritten, this, &HttpConnection::pump);
    connect(socket, &QSslSocket::encryptedBytesWritten, this, &HttpConnection::pump);
    connect(socket, &QSslSocket::disconnected, this, &QObject::deleteLater);
    connect(socket, &QSslSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        if (e != QAbstractSocket::RemoteHostClosedError)
            m_socket->abort();
        if (m_socket->state() == QAbstractSocket::UnconnectedState)
            deleteLater();
    });
    m_tick.setInterval(kTickMs);
    connect(&m_tick, &QTimer::timeout, this, [this] {
        m_allowance += qMax<qint64>(1, m_shape.rateBytesPerSecond * kTickMs / 1000);
        pump();
    });
}

QHostAddress HttpConnection::peer() const {
    QHostAddress a = m_socket->peerAddress();
    bool ok = false;
    const quint32 v4 = a.toIPv4Address(&ok);
    return ok ? QHostAddress(v4) : a;
}

qint64 HttpConnection::pending() const {
    return m_socket->bytesToWrite() + m_socket->encryptedBytesToWrite();
}

void HttpConnection::onReadyRead() {
    m_buffer.append(m_socket->readAll());
    while (!m_busy && parseOne()) {
    }
}

void HttpConnection::sendError(int status, const QByteArray& text) {
    m_keepAlive = false;
    m_clientClose = true;
    m_busy = true;
    respond(HttpResponse::text(text, status));
}

bool HttpConnection::parseOne() {
    RequestParse parse = parseRequest(m_buffer, maxHeaderBytes, maxBodyBytes);
    switch (parse.kind) {
    case RequestParse::Kind::Incomplete:
        return false;
    case RequestParse::Kind::Refused:
        sendError(parse.status, parse.text);
        return false;
    case RequestParse::Kind::Request:
        break;
    }
    m_buffer.remove(0, parse.consumed);
    parse.request.peer = peer();
    m_keepAlive = parse.keepAlive;
    m_clientClose = !m_keepAlive;
    m_busy = true;
    m_handler(parse.request, this);
    return true;
}

void HttpConnection::cut() {
    m_busy = true;
    m_keepAlive = false;
    m_socket->abort();
    deleteLater();
}

void HttpConnection::respond(HttpResponse response, StreamShape shape) {
    m_response = std::move(response);
    m_shape = shape;
    if (!m_response.announceLength || shape.cutAt >= 0)
        m_keepAlive = false;
    const qint64 length = m_response.bodyLength();
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(m_response.status) + ' ' + reasonPhrase(m_response.status) + "\r\n";
    const bool bodyless = m_response.status == 204 || m_response.status == 304 || m_response.status < 200;
    for (const auto& h : m_response.headers)
        head += h.first + ": " + h.second + "\r\n";
    if (m_response.announceLength && !bodyless)
        head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    // a cut connection is not announced: to the client it drops in the middle of the body
    if (m_clientClose || !m_response.announceLength)
        head += "Connection: close\r\n";
    head += "\r\n";
    m_socket->write(head);

    m_sent = 0;
    m_limit = (bodyless || m_response.headOnly) ? 0 : length;
    if (shape.cutAt >= 0)
        m_limit = qMin(m_limit, shape.cutAt);
    if (shape.stallAt >= 0)
        m_limit = qMin(m_limit, shape.stallAt);
    m_streaming = true;
    m_allowance = 0;
    m_paused = false;
    if (shape.rateBytesPerSecond > 0)
        m_tick.start();
    pump();
}

void HttpConnection::pump() {
    if (!m_streaming || m_paused)
        return;
    while (m_sent < m_limit && pending() < kHighWater) {
        qint64 n = qMin(kChunk, m_limit - m_sent);
        if (m_shape.pauseAfterFirstByteMs > 0 && m_sent == 0)
            n = 1;
        if (m_shape.rateBytesPerSecond > 0) {
            n = qMin(n, m_allowance);
            if (n <= 0)
                return;
            m_allowance -= n;
        }
        QByteArray piece = m_response.source ? m_response.source->read(m_response.offset + m_sent, n)
                                             : m_response.body.mid(m_sent, n);
        if (piece.isEmpty()) { // the source failed under us: end the connection, the client sees a short body
            m_shape.cutAt = m_sent;
            break;
        }
        m_socket->write(piece);
        m_sent += piece.size();
        if (m_shape.pauseAfterFirstByteMs > 0 && m_sent == 1 && m_limit > 1) {
            m_paused = true;
            QTimer::singleShot(m_shape.pauseAfterFirstByteMs, this, [this] {
                m_paused = false;
                pump();
            });
            return;
        }
    }
    if (m_sent >= m_limit || (m_shape.cutAt >= 0 && m_sent >= m_shape.cutAt))
        finishResponse();
}

void HttpConnection::finishResponse() {
    const bool stalled =
        m_shape.stallAt >= 0 && m_sent >= m_shape.stallAt && m_sent < m_response.bodyLength();
    const bool shortened = m_sent < m_response.bodyLength() && !m_response.headOnly &&
                           m_response.status != 204 && m_response.status != 304;
    m_streaming = false;
    m_tick.stop();
    m_response = HttpResponse();
    if (stalled)
        return; // stays open and silent until the client gives up
    if (!m_keepAlive || shortened) {
        m_socket->disconnectFromHost();
        return;
    }
    m_busy = false;
    // requests that came in meanwhile are taken from the event loop, not from inside this call
    QMetaObject::invokeMethod(this, &HttpConnection::onReadyRead, Qt::QueuedConnection);
}

} // namespace kes::dev
