#include "tests/support/tiny_http.h"

#include "common/time_scale.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace kes::test {

TinyHttp::TinyHttp(QObject* parent) : QObject(parent) {
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = server_.nextPendingConnection()) {
            s->setParent(this);
            connect(s, &QTcpSocket::readyRead, this, [this, s] { serve(s); });
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    });
}

QString TinyHttp::url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
}

void TinyHttp::serve(QTcpSocket* s) {
    QByteArray seen = s->property("seen").toByteArray() + s->readAll();
    s->setProperty("seen", seen);
    if (!seen.contains("\r\n\r\n") || s->property("answered").toBool())
        return;
    s->setProperty("answered", true);
    const QList<QByteArray> words = seen.left(seen.indexOf("\r\n")).split(' ');
    QString path = QString::fromLatin1(words.value(1));
    if (path.startsWith(QLatin1String("http://")))
        path = QUrl(path).path();
    else
        path = path.section(QLatin1Char('?'), 0, 0);
    hits_[path]++;
    requests_ << QString::fromLatin1(words.value(0)) + QLatin1Char(' ') + path;
    auto route = routes_.find(path);
    TinyResponse r = route != routes_.end() ? (*route)() : TinyResponse{404, "no route"};
    QPointer<QTcpSocket> sock(s);
    auto write = [sock, r] {
        if (!sock)
            return;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(r.status) +
                          " X\r\nContent-Type: " + r.contentType +
                          "\r\nContent-Length: " + QByteArray::number(r.body.size()) +
                          (r.location.isEmpty() ? QByteArray() : "\r\nLocation: " + r.location) +
                          "\r\nConnection: close\r\n\r\n";
        sock->write(head);
        if (r.stallBody) {
            sock->write(r.body.left(r.body.size() / 2));
            return;
        }
        sock->write(r.body);
        sock->disconnectFromHost();
    };
    if (r.headDelay.count() > 0)
        QTimer::singleShot(time::scaled(r.headDelay), this, write);
    else
        write();
}

} // namespace kes::test
