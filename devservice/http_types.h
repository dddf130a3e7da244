#pragma once
// Plain request and response records of the devservice's small HTTP/1.1 server.
#include <QByteArray>
#include <QHostAddress>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>

#include <memory>

namespace kes::dev {

using HeaderList = QList<QPair<QByteArray, QByteArray>>;

struct HttpRequest {
    QByteArray method;
    QByteArray target;  // as sent: path and query, still escaped
    QByteArray rawPath; // target up to '?', still escaped
    QString path;       // rawPath percent-decoded
    QUrlQuery query;
    HeaderList headers; // names in lower case, in arrival order
    QByteArray body;
    QHostAddress peer;

    QByteArray header(QByteArrayView lowerName) const;
    bool hasHeader(QByteArrayView lowerName) const;
};

// Random-access body: the server reads it piece by piece, so big bodies never sit in memory.
class BodySource {
  public:
    virtual ~BodySource() = default;
    virtual qint64 size() const = 0;
    virtual QByteArray read(qint64 offset, qint64 maxLength) = 0; // empty on failure
};

// How the body leaves the server: throttled, paused, cut or stalled (for client time-outs).
struct StreamShape {
    qint64 rateBytesPerSecond = 0; // 0: as fast as the socket takes it
    int pauseAfterFirstByteMs = 0;
    qint64 cutAt = -1;   // close the connection after this many body bytes
    qint64 stallAt = -1; // stop sending after this many body bytes, keep the connection open
};

struct HttpResponse {
    int status = 200;
    HeaderList headers;
    QByteArray body;                    // used when source is null
    std::shared_ptr<BodySource> source; // streamed body: [offset, offset + length)
    qint64 offset = 0;
    qint64 length = 0;
    bool announceLength = true; // false: no Content-Length, the body ends when the connection closes
    bool headOnly = false;

    qint64 bodyLength() const { return source ? length : body.size(); }
    void setHeader(const QByteArray& name, const QByteArray& value);
    QByteArray header(QByteArrayView name) const;

    static HttpResponse json(const QJsonObject& object, int status = 200);
    static HttpResponse text(const QByteArray& text, int status = 200,
                             const QByteArray& type = "text/plain; charset=utf-8");
    static HttpResponse html(const QString& html, int status = 200);
    static HttpResponse empty(int status);
};

QByteArray reasonPhrase(int status);

} // namespace kes::dev
