#pragma once
// A tiny HTTP server on 127.0.0.1 for download tests: one package, served with or without
// ranges, cut or stalled at a byte offset, with or without Content-Length.
#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace kes::test {

class PackageServer : public QObject {
    Q_OBJECT
  public:
    enum class Mode { Honour, IgnoreRange, Refuse416, NoLength };

    explicit PackageServer(QByteArray body, QObject* parent = nullptr)
        : QObject(parent), body_(std::move(body)) {
        connect(&server_, &QTcpServer::newConnection, this, &PackageServer::accept);
        server_.listen(QHostAddress::LocalHost, 0);
    }

    QUrl url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/pkg").arg(server_.serverPort())); }

    Mode mode = Mode::Honour;
    qint64 cutAt = -1;        // close the connection once the file offset reaches this
    qint64 stallAt = -1;      // stop sending (connection kept open) once the file offset reaches this
    int stallTimes = -1;      // how many responses stall; -1: all
    QList<QByteArray> ranges; // the Range header of each request ("" when none)

  private:
    // Lives as a child of its socket, so no signal reaches it after the socket is gone.
    struct Conn : QObject {
        explicit Conn(QTcpSocket* s) : QObject(s), socket(s) {}
        QTcpSocket* socket;
        QByteArray request;
        qint64 pos = 0;
        qint64 end = 0;
        bool headersSent = false;
        bool stalls = false;
    };

    void accept() {
        while (QTcpSocket* s = server_.nextPendingConnection()) {
            auto* c = new Conn(s);
            connect(s, &QTcpSocket::readyRead, c, [this, c] { onRead(c); });
            connect(s, &QTcpSocket::bytesWritten, c, [this, c] { pump(c); });
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    }

    void onRead(Conn* c) {
        if (c->headersSent)
            return;
        c->request += c->socket->readAll();
        if (!c->request.contains("\r\n\r\n"))
            return;
        QByteArray range;
        for (const QByteArray& line : c->request.split('\n')) {
            if (line.toLower().startsWith("range:"))
                range = line.mid(6).trimmed();
        }
        ranges.append(range);
        qint64 from = 0;
        if (range.startsWith("bytes=") && range.endsWith("-"))
            from = range.mid(6, range.size() - 7).toLongLong();
        c->headersSent = true;
        const qint64 size = body_.size();
        QByteArray head;
        if (!range.isEmpty() && mode == Mode::Refuse416) {
            head = "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            c->socket->write(head);
            c->socket->disconnectFromHost();
            return;
        }
        const bool partial = !range.isEmpty() && mode != Mode::IgnoreRange && from > 0;
        if (!partial)
            from = 0;
        if (partial && from >= size) {
            head = "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
            c->socket->write(head);
            c->socket->disconnectFromHost();
            return;
        }
        head = partial ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n";
        if (mode != Mode::NoLength)
            head += "Content-Length: " + QByteArray::number(size - from) + "\r\n";
        if (partial)
            head += "Content-Range: bytes " + QByteArray::number(from) + "-" + QByteArray::number(size - 1) +
                    "/" + QByteArray::number(size) + "\r\n";
        head += "Connection: close\r\n\r\n";
        c->socket->write(head);
        c->pos = from;
        c->end = size;
        c->stalls = stallAt >= 0 && stallTimes != 0;
        if (c->stalls && stallTimes > 0)
            --stallTimes;
        pump(c);
    }

    void pump(Conn* c) {
        if (!c->headersSent)
            return;
        while (c->socket->bytesToWrite() < 256 * 1024 && c->pos < c->end) {
            qint64 limit = c->end;
            if (cutAt >= 0 && cutAt < limit)
                limit = cutAt;
            if (c->stalls && stallAt < limit)
                limit = stallAt;
            if (c->pos >= limit) {
                if (cutAt >= 0 && c->pos >= cutAt)
                    c->socket->disconnectFromHost();
                return; // stalled: keep the connection open without sending
            }
            const qint64 n = qMin<qint64>(64 * 1024, limit - c->pos);
            c->socket->write(body_.constData() + c->pos, n);
            c->pos += n;
        }
        if (c->pos >= c->end && c->socket->bytesToWrite() == 0)
            c->socket->disconnectFromHost();
    }

    QTcpServer server_;
    QByteArray body_;
};

} // namespace kes::test
