#pragma once
// A tiny plain-HTTP server on 127.0.0.1 for probe tests, with resources that misbehave on
// purpose. Paths:
//   /bytes/N/MS       200 with an N-byte body, MS ms after the headers (a whole body in less
//                     than a millisecond counts as not measured)
//   /status/S         status S with a 64 KiB body
//   /late/MS          200 with a 64 KiB body whose first byte comes MS ms after the headers
//   /drip/PIECES/MS   200 with PIECES pieces of 8 KiB, MS ms apart
//   /stall            200 announcing 64 KiB, sends 8 KiB, then goes quiet (connection kept)
//   /cut              200 announcing 64 KiB, sends 40,000 bytes, then closes
//   /mute             reads the request and never answers
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>

namespace kes::test {

class HttpStub : public QObject {
  public:
    HttpStub() {
        server_.listen(QHostAddress::LocalHost, 0);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection())
                connect(s, &QTcpSocket::readyRead, this, [this, s] { readRequest(s); });
        });
    }

    QString url(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
    }
    quint16 port() const { return server_.serverPort(); }
    // Every request head seen so far, in arrival order.
    const QList<QByteArray>& requests() const { return requests_; }
    // Called with each request head as it arrives.
    std::function<void(const QByteArray&)> onRequest;

  private:
    static constexpr int kPiece = 8 * 1024;
    static constexpr int kBody = 64 * 1024;

    void readRequest(QTcpSocket* s) {
        QByteArray& buffer = pending_[s];
        buffer += s->readAll();
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = buffer.left(end);
        pending_.remove(s);
        disconnect(s, &QTcpSocket::readyRead, this, nullptr);
        requests_.append(head);
        if (onRequest)
            onRequest(head);
        const QList<QByteArray> parts = head.left(head.indexOf("\r\n")).split(' ');
        const QByteArray target = parts.value(1);
        const QList<QByteArray> path = target.split('?').value(0).split('/'); // "", kind, args...
        const QByteArray kind = path.value(1);
        const int a = path.value(2).toInt();
        const int b = path.value(3).toInt();
        if (kind == "bytes") {
            s->write(headers(200, a));
            QTimer::singleShot(b, s, [s, a] {
                s->write(QByteArray(a, 'x'));
                s->disconnectFromHost();
            });
        } else if (kind == "status") {
            s->write(headers(a, kBody) + QByteArray(kBody, 'x'));
            s->disconnectFromHost();
        } else if (kind == "late") {
            s->write(headers(200, kBody));
            QTimer::singleShot(a, s, [s] {
                s->write(QByteArray(kBody, 'x'));
                s->disconnectFromHost();
            });
        } else if (kind == "drip") {
            s->write(headers(200, a * kPiece));
            drip(s, a, b);
        } else if (kind == "stall") {
            s->write(headers(200, kBody) + QByteArray(kPiece, 'x'));
        } else if (kind == "cut") {
            s->write(headers(200, kBody) + QByteArray(40000, 'x'));
            s->disconnectFromHost();
        } // "mute" and anything else: no answer
    }

    void drip(QTcpSocket* s, int left, int gapMs) {
        if (left == 0) {
            s->disconnectFromHost();
            return;
        }
        QTimer::singleShot(gapMs, s, [this, s, left, gapMs] {
            s->write(QByteArray(kPiece, 'x'));
            drip(s, left - 1, gapMs);
        });
    }

    static QByteArray headers(int status, qint64 length) {
        return "HTTP/1.1 " + QByteArray::number(status) +
               " X\r\nContent-Length: " + QByteArray::number(length) + "\r\nConnection: close\r\n\r\n";
    }

    QTcpServer server_;
    QHash<QTcpSocket*, QByteArray> pending_;
    QList<QByteArray> requests_;
};

} // namespace kes::test
