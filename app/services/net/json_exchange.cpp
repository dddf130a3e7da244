#include "app/services/net/json_exchange.h"

#include "app/services/log/log_categories.h"
#include "app/services/net/exchange_failure.h"
#include "app/services/net/one_shot_body.h"
#include "app/services/net/reply.h"
#include "app/services/wakeup.h"
#include "app/timing.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSslError>
#include <QTimer>

namespace kes::net {

namespace {
// Errors that only mean "the HTTP status was not 2xx": the body still is the answer.
bool isStatusOnly(QNetworkReply::NetworkError e) {
    const int code = static_cast<int>(e);
    return e == QNetworkReply::NoError || (code >= 201 && code <= 299) ||
           e == QNetworkReply::ProtocolInvalidOperationError || (code >= 401 && code <= 499);
}

// What went wrong beyond the reply's own error, kept with the reply (which may outlive the
// exchange that gave up on it).
struct Trouble : QObject {
    using QObject::QObject;
    QList<QSslError> tls;
    bool tooBig = false;
};

// The body cap, and the reply's trouble as it comes.
Trouble* watch(QNetworkReply* reply) {
    auto* trouble = new Trouble(reply);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, trouble, [reply, trouble] {
        bool ok = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
        if (ok && length > kMaxJsonBody) {
            trouble->tooBig = true;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::downloadProgress, trouble,
                     [reply, trouble](qint64 received, qint64) {
                         if (received > kMaxJsonBody) {
                             trouble->tooBig = true;
                             reply->abort();
                         }
                     });
    QObject::connect(reply, &QNetworkReply::sslErrors, trouble,
                     [trouble](const QList<QSslError>& errors) { trouble->tls = errors; });
    return trouble;
}

QString addressOf(const QNetworkRequest& request) {
    return request.url().toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

QString seconds(std::chrono::milliseconds ms) {
    return QString::number(static_cast<double>(ms.count()) / 1000.0, 'g', 3) + QStringLiteral(" s");
}

// The reason of a finished exchange that gave no JSON object, for a person.
QString reasonOf(QNetworkReply* reply, const Trouble& trouble) {
    if (trouble.tooBig)
        return QStringLiteral("the reply is larger than %1 MB").arg(kMaxJsonBody / (1024 * 1024));
    switch (reply->error()) {
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("connection refused");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("host not found");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("TLS verification failed") +
               (trouble.tls.isEmpty() ? QString() : QStringLiteral(": ") + trouble.tls.first().errorString());
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("the service closed the connection before its reply");
    default:
        break;
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (isStatusOnly(reply->error()) && status.isValid())
        return QStringLiteral("HTTP %1 with a reply that is not a JSON object").arg(status.toInt());
    return reply->errorString();
}

// The late result is dropped when it comes; a reply still running long after is cut off.
void abandon(QNetworkReply* reply) {
    if (reply->isFinished()) {
        reply->deleteLater();
        return;
    }
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    QTimer::singleShot(time::scaled(timing::kApiAbandonedReply), Qt::PreciseTimer, reply,
                       [reply] { reply->abort(); });
}

// Method, path (no host, query or fragment), outcome and duration: a query may carry an order's
// signature, and a body its password or code, so neither is written.
void logExchange(const QByteArray& verb, const QNetworkRequest& request, const QString& outcome,
                 const QElapsedTimer& took) {
    qCInfo(logs::api).noquote() << QString::fromLatin1(verb) << request.url().path() << outcome
                                << took.elapsed() << "ms";
}

QString outcomeOf(QNetworkReply* reply, const JsonExchange& result, const Trouble& trouble) {
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QString code = status.isValid() ? status.toString() : QStringLiteral("-");
    if (result.outcome == JsonExchange::Outcome::Object)
        return reply::isOk(result.object) ? code : code + QStringLiteral(" refused"); // "ok": false
    return code + QStringLiteral(" failed: ") + reasonOf(reply, trouble);
}

JsonExchange decode(QNetworkReply* reply) {
    if (!isStatusOnly(reply->error()) ||
        !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid())
        return {};
    const QByteArray body = reply->readAll();
    if (body.size() > kMaxJsonBody)
        return {};
    auto object = reply::objectOf(body);
    if (!object)
        return {};
    return {JsonExchange::Outcome::Object, std::move(*object)};
}
} // namespace

QCoro::Task<JsonExchange> exchangeJson(QNetworkAccessManager& client, QNetworkRequest request,
                                       QByteArray verb, QByteArray body,
                                       std::optional<std::chrono::milliseconds> limit,
                                       OnTimeLimit onTimeLimit) {
    QElapsedTimer took;
    took.start();
    QNetworkReply* reply = nullptr;
    if (verb == "POST") {
        // sent once: a dropped connection fails the call rather than repeat what the user asked for
        auto* once = new OneShotBody(std::move(body));
        request.setHeader(QNetworkRequest::ContentLengthHeader, once->size());
        request.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
        reply = client.post(request, once);
        once->setParent(reply);
    } else {
        reply = client.get(request);
    }
    QPointer<QNetworkReply> guard(reply);
    const Trouble* trouble = watch(reply);

    // A limit of a whole exchange ends no earlier than its length (Wakeup's timer is precise).
    Wakeup waker;
    QObject::connect(reply, &QNetworkReply::finished, &waker, &Wakeup::notify);
    QObject::connect(reply, &QObject::destroyed, &waker, &Wakeup::notify);
    const std::chrono::milliseconds wait = limit.value_or(std::chrono::hours(24)); // a day: no limit
    while (guard && !guard->isFinished())
        if (!co_await waker.wait(wait) && limit)
            break;
    const bool finished = guard && guard->isFinished();
    if (!guard) // the client went away under us
        co_return JsonExchange{};
    if (!finished) {
        if (onTimeLimit == OnTimeLimit::Abandon) {
            abandon(reply);
        } else {
            reply->abort();
            reply->deleteLater();
        }
        recordFailure({addressOf(request), QStringLiteral("timed out after ") + seconds(wait), true});
        logExchange(verb, request, QStringLiteral("timed out"), took);
        co_return JsonExchange{JsonExchange::Outcome::TimedOut, {}};
    }
    JsonExchange result = decode(reply);
    if (result.outcome != JsonExchange::Outcome::Object)
        recordFailure({addressOf(request), reasonOf(reply, *trouble)});
    logExchange(verb, request, outcomeOf(reply, result, *trouble), took);
    reply->deleteLater();
    co_return result;
}

} // namespace kes::net
