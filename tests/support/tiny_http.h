#pragma once
// A scripted plain-HTTP server on 127.0.0.1 for probe tests. It also takes absolute-URI requests
// ("GET http://host/path"), so it can stand in for an HTTP proxy in front of an echo.
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <chrono>
#include <functional>

namespace kes::test {

struct TinyResponse {
    int status = 200;
    QByteArray body;
    std::chrono::milliseconds headDelay{0}; // product time before the head is written (scaled)
    bool stallBody = false;                 // announce the full length, send half, then go quiet
    QByteArray contentType = "text/plain";
    QByteArray location; // sent as a Location header when not empty
};

class TinyHttp : public QObject {
    Q_OBJECT
  public:
    explicit TinyHttp(QObject* parent = nullptr);
    using Handler = std::function<TinyResponse()>;
    void on(const QString& path, TinyResponse r) {
        routes_[path] = [r] { return r; };
    }
    void on(const QString& path, Handler h) { routes_[path] = std::move(h); }
    // "GET /api/me", "POST /api/nodes/hk1/connect", ... in arrival order
    QStringList requests() const { return requests_; }
    void clearRequests() { requests_.clear(); }
    quint16 port() const { return server_.serverPort(); }
    QString url(const QString& path) const;
    int hits(const QString& path) const { return hits_.value(path); }

  private:
    void serve(class QTcpSocket* socket);
    QTcpServer server_;
    QHash<QString, Handler> routes_;
    QStringList requests_;
    QHash<QString, int> hits_;
};

} // namespace kes::test
