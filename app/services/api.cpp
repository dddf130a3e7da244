#include "app/services/api.h"

#include "app/build_settings.h"
#include "app/services/api_error.h"
#include "app/services/net/json_exchange.h"
#include "app/services/net/network.h"
#include "app/services/net/reply.h"
#include "app/services/store.h"
#include "app/timing.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QUrl>
#include <memory>

namespace kes {

namespace {
const QByteArray kCapabilities = QByteArrayLiteral("singbox,multiproto,fallbacksafe");
const QString kOk = QStringLiteral("ok");

QUrl apiUrl(const QString& path) {
    return QUrl(settings::serviceOrigin() + QStringLiteral("/api") + path, QUrl::StrictMode);
}

// A redirect is followed only within the service's origin: the token, the password of a sign-in
// and the device id go to the service and nowhere else.
QNetworkRequest serviceRequest(const QString& path) {
    QNetworkRequest request = net::request(apiUrl(path));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    return request;
}

// A node id or trade number as one piece of a path or query: every reserved character escaped.
// A piece that would still read as a dot segment (or nothing) cannot name a node.
std::optional<QString> pathPiece(const QString& raw) {
    if (raw.isEmpty() || raw == QLatin1String(".") || raw == QLatin1String(".."))
        return std::nullopt;
    return QString::fromLatin1(QUrl::toPercentEncoding(raw));
}

QJsonObject judge(const net::JsonExchange& x) {
    switch (x.outcome) {
    case net::JsonExchange::Outcome::Object:
        return x.object;
    case net::JsonExchange::Outcome::TimedOut:
        return reply::failure(reply::kTimeoutText);
    case net::JsonExchange::Outcome::Failed:
        break;
    }
    return reply::failure(reply::kNetworkText);
}

QString requireToken(const char* operation) {
    auto token = Store::token();
    if (!token)
        throw ApiError(QStringLiteral("%1: not signed in").arg(QLatin1String(operation)));
    return *token;
}

// Stores the token of a successful sign-in before the caller sees the reply.
// The reply as the caller gets it. An empty token is no credential: stored, it would be sent as
// a bare "Bearer ", so the sign-in counts as failed.
QJsonObject captureToken(QJsonObject reply) {
    if (!reply::isOk(reply))
        return reply;
    const QJsonValue token = reply.value(QStringLiteral("token"));
    if (token.isUndefined()) {
        Store::setToken(std::nullopt);
        return reply;
    }
    if (!token.isString())
        throw ApiError(QStringLiteral("the sign-in reply carries a token that is not text"));
    if (token.toString().isEmpty()) {
        Store::setToken(std::nullopt);
        return reply::failure(reply::kNetworkText);
    }
    Store::setToken(token.toString());
    return reply;
}

// A GET on a client made for this one request, no extra headers; nothing on any failure.
QCoro::Task<std::optional<QJsonObject>> publicGet(QString path,
                                                  std::optional<std::chrono::milliseconds> limit) {
    std::unique_ptr<QNetworkAccessManager, void (*)(QNetworkAccessManager*)> client(
        new QNetworkAccessManager(), [](QNetworkAccessManager* c) { c->deleteLater(); });
    const QByteArray verb = QByteArrayLiteral("GET");
    const auto x =
        co_await net::exchangeJson(*client, serviceRequest(path), verb, {}, limit, net::OnTimeLimit::Abort);
    if (x.outcome != net::JsonExchange::Outcome::Object || !reply::isOk(x.object))
        co_return std::nullopt;
    co_return x.object;
}
} // namespace

QCoro::Task<QJsonObject> Api::get(QString path, QString token) {
    QNetworkRequest request = serviceRequest(path);
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setRawHeader("X-Client-Capabilities", kCapabilities);
    const QByteArray verb = QByteArrayLiteral("GET");
    const auto limit = time::scaled(timing::kApiRequest);
    const auto x =
        co_await net::exchangeJson(net::sharedClient(), request, verb, {}, limit, net::OnTimeLimit::Abandon);
    co_return judge(x);
}

QCoro::Task<QJsonObject> Api::signedInGet(QString path) {
    auto token = Store::token();
    if (!token)
        co_return QJsonObject{{kOk, false}};
    co_return co_await get(path, *token);
}

namespace {
std::optional<QJsonObject> whenOk(QJsonObject reply) {
    if (!reply::isOk(reply))
        return std::nullopt;
    return reply;
}
} // namespace

QCoro::Task<QJsonObject> Api::post(QString path, QJsonObject body, std::optional<QString> token) {
    QNetworkRequest request = serviceRequest(path);
    if (token)
        request.setRawHeader("Authorization", "Bearer " + token->toUtf8());
    request.setRawHeader("X-Client-Capabilities", kCapabilities);
    request.setRawHeader("Content-Type", "application/json");
    const QByteArray verb = QByteArrayLiteral("POST");
    const QByteArray data = QJsonDocument(body).toJson(QJsonDocument::Compact);
    const auto limit = time::scaled(timing::kApiRequest);
    const auto x = co_await net::exchangeJson(net::sharedClient(), request, verb, data, limit,
                                              net::OnTimeLimit::Abandon);
    co_return judge(x);
}

QCoro::Task<QJsonObject> Api::login(QString email, QString password) {
    const QString path = QStringLiteral("/login");
    QJsonObject body{{QStringLiteral("email"), email}, {QStringLiteral("password"), password}};
    co_return captureToken(co_await post(path, body));
}

QCoro::Task<QJsonObject> Api::registerAccount(QString email, QString password, QString code,
                                              QString inviteCode) {
    const QString path = QStringLiteral("/register");
    QJsonObject body{{QStringLiteral("email"), email}, {QStringLiteral("password"), password}};
    if (!code.isEmpty())
        body.insert(QStringLiteral("code"), code);
    if (!inviteCode.isEmpty())
        body.insert(QStringLiteral("invite_code"), inviteCode);
    co_return captureToken(co_await post(path, body));
}

QCoro::Task<QJsonObject> Api::sendCode(QString email) {
    const QString path = QStringLiteral("/send_code");
    QJsonObject body{{QStringLiteral("email"), email}};
    co_return co_await post(path, body);
}

QCoro::Task<std::optional<QJsonObject>> Api::me() {
    co_return whenOk(co_await meReply());
}

QCoro::Task<std::optional<QJsonObject>> Api::nodes() {
    co_return whenOk(co_await nodesReply());
}

QCoro::Task<QJsonObject> Api::meReply() {
    const QString path = QStringLiteral("/me");
    co_return co_await signedInGet(path);
}

QCoro::Task<QJsonObject> Api::nodesReply() {
    const QString path = QStringLiteral("/nodes");
    co_return co_await signedInGet(path);
}

QCoro::Task<QJsonObject> Api::connectNode(QString nodeId) {
    const QString token = requireToken("connectNode");
    const auto piece = pathPiece(nodeId);
    if (!piece)
        co_return reply::failure(reply::kNetworkText);
    const QString path = QStringLiteral("/nodes/") + *piece + QStringLiteral("/connect");
    QJsonObject body{{QStringLiteral("device_id"), Store::deviceId()}};
    co_return co_await post(path, body, token);
}

QCoro::Task<void> Api::disconnectNode(QString nodeId) {
    auto token = Store::token();
    const auto piece = pathPiece(nodeId);
    if (!token || !piece)
        co_return;
    const QString path = QStringLiteral("/nodes/") + *piece + QStringLiteral("/disconnect");
    QJsonObject body{{QStringLiteral("device_id"), Store::deviceId()}};
    co_await post(path, body, *token);
}

QCoro::Task<void> Api::logout() {
    auto token = Store::token();
    if (!token)
        co_return;
    const QString path = QStringLiteral("/logout");
    co_await post(path, QJsonObject{}, *token);
}

QCoro::Task<QJsonObject> Api::subscribe(QString planId) {
    const QString token = requireToken("subscribe");
    const QString path = QStringLiteral("/subscribe");
    QJsonObject body{{QStringLiteral("plan"), planId}};
    co_return co_await post(path, body, token);
}

QCoro::Task<QJsonObject> Api::orderStatus(QString tradeNo) {
    const QString token = requireToken("orderStatus");
    const QString path =
        QStringLiteral("/order_status?out_trade_no=") + QString::fromLatin1(QUrl::toPercentEncoding(tradeNo));
    co_return co_await get(path, token);
}

QCoro::Task<QJsonObject> Api::devices() {
    auto token = Store::token();
    if (!token)
        co_return QJsonObject{{kOk, false}};
    const QString path = QStringLiteral("/devices");
    co_return co_await get(path, *token);
}

QCoro::Task<bool> Api::revokeDevice(qint64 id) {
    co_return reply::isOk(co_await revokeDeviceReply(id));
}

QCoro::Task<QJsonObject> Api::revokeDeviceReply(qint64 id) {
    auto token = Store::token();
    if (!token)
        co_return QJsonObject{{kOk, false}};
    const QString path = QStringLiteral("/devices/revoke");
    QJsonObject body{{QStringLiteral("id"), id}};
    co_return co_await post(path, body, *token);
}

QCoro::Task<std::optional<QJsonArray>> Api::plans() {
    const QString path = QStringLiteral("/plans");
    const auto reply = co_await publicGet(path, time::scaled(timing::kApiPlans));
    if (!reply)
        co_return std::nullopt;
    co_return reply::plansOf(*reply);
}

QCoro::Task<std::optional<QJsonObject>> Api::latestVersion(std::optional<std::chrono::milliseconds> limit) {
    const QString path = QStringLiteral("/version");
    co_return co_await publicGet(path, limit);
}

} // namespace kes
