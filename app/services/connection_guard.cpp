#include "app/services/connection_guard.h"

#include "app/build_settings.h"
#include "app/services/local_proxy.h"
#include "app/services/net/network.h"
#include "app/services/net/reply.h"
#include "app/services/precise_timer.h"
#include "app/timing.h"

#include <QCoroSignal>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <memory>

namespace kes {

namespace {

// An echo answers a few bytes; anything much larger is not an echo.
constexpr qint64 kMaxEchoBody = 64 * 1024;

struct HttpResult {
    int status = 0;
    QByteArray body;
};

// One GET on a client of its own, with a limit per phase: connection set-up, opening the
// request, the response head, the body. The timer is re-armed as each phase is reached; when it
// fires, the request is abandoned.
QCoro::Task<std::optional<HttpResult>> getOnce(QUrl url, timing::ProbeLimits limits, bool viaLocalProxy,
                                               bool keepBody = true) {
    auto client = std::make_unique<QNetworkAccessManager>();
    if (viaLocalProxy)
        client->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, localProxyHost(),
                                       static_cast<quint16>(localProxyPort())));
    else
        client->setProxy(QNetworkProxy(QNetworkProxy::NoProxy));
    QNetworkRequest request = net::request(url);
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);

    QPointer<QNetworkReply> reply = client->get(request);
    QTimer timer;
    makePrecise(timer);
    bool tooLarge = false;
    QByteArray body;
    QObject::connect(&timer, &QTimer::timeout, reply, [reply] { reply->abort(); });
    auto arm = [&timer](std::chrono::milliseconds d) { timer.start(time::scaled(d)); };
    const bool tls = url.scheme() == QLatin1String("https");
    // Without TLS there is no separate "connected" signal before the request goes out.
    arm(tls ? limits.connect : limits.connect + limits.open);
    QObject::connect(reply, &QNetworkReply::encrypted, &timer, [&] { arm(limits.open); });
    QObject::connect(reply, &QNetworkReply::requestSent, &timer, [&] { arm(limits.head); });
    bool headSeen = false;
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &timer, [&] {
        if (!headSeen) {
            headSeen = true;
            arm(limits.body);
        }
    });
    QObject::connect(reply, &QIODevice::readyRead, &timer, [&] {
        QByteArray piece = reply->readAll();
        if (!keepBody)
            return;
        body += piece;
        if (body.size() > kMaxEchoBody) {
            tooLarge = true;
            reply->abort();
        }
    });

    if (!reply->isFinished())
        co_await qCoro(reply.data(), &QNetworkReply::finished);
    timer.stop();
    std::optional<HttpResult> result;
    if (reply && reply->error() == QNetworkReply::NoError && !tooLarge) {
        if (keepBody)
            body += reply->readAll();
        if (body.size() <= kMaxEchoBody)
            result = HttpResult{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), body};
    }
    if (reply) {
        reply->disconnect();
        reply->abort();
        delete reply.data();
    }
    co_return result;
}

} // namespace

QString serviceEchoUrl() {
    return settings::serviceOrigin() + QStringLiteral("/api/echo");
}

QCoro::Task<std::optional<QString>> probeExitIp(QString url, bool jsonIp) {
    const QUrl target(url);
    auto result = co_await getOnce(target, timing::kDirectProbe, false);
    if (!result || result->status != 200)
        co_return std::nullopt;
    co_return reply::echoedAddress(result->body, jsonIp);
}

QCoro::Task<bool> probeReach(QString url) {
    const QUrl target(url);
    auto result = co_await getOnce(target, timing::kDirectProbe, false, false);
    co_return result && (result->status == 200 || result->status == 204);
}

QCoro::Task<std::optional<QString>> probeExitIpViaProxy() {
    const QUrl target(serviceEchoUrl());
    auto result = co_await getOnce(target, timing::kProxyProbe, true);
    if (!result || result->status != 200)
        co_return std::nullopt;
    co_return reply::echoedAddress(result->body, false);
}

} // namespace kes
