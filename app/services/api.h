#pragma once
// The client of the service's JSON-over-HTTPS interface. Every failure on our side becomes a
// reply of the service's own shape, {"ok": false, "error": text}, so callers handle one kind of
// answer. Operations that name the account read the stored token just before the request.
#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <chrono>
#include <optional>

namespace kes {

class Api {
  public:
    // The reply; on success its "token" is stored first (absent removes the stored one).
    // Throws kes::ApiError when a successful reply carries a "token" that is not text.
    static QCoro::Task<QJsonObject> login(QString email, QString password);
    // "code" and "invite_code" are sent only when not empty.
    static QCoro::Task<QJsonObject> registerAccount(QString email, QString password, QString code,
                                                    QString inviteCode);
    static QCoro::Task<QJsonObject> sendCode(QString email);

    // The reply when "ok" is true; nothing on refusal, failure or without a token (no request).
    static QCoro::Task<std::optional<QJsonObject>> me();
    static QCoro::Task<std::optional<QJsonObject>> nodes();
    // The same requests, answering the whole reply: on refusal or failure {"ok": false, "error":
    // why}, without a stored token {"ok": false} (no request).
    static QCoro::Task<QJsonObject> meReply();
    static QCoro::Task<QJsonObject> nodesReply();

    // Throws kes::ApiError without a stored token.
    static QCoro::Task<QJsonObject> connectNode(QString nodeId);
    // The reply is ignored; no request without a stored token.
    static QCoro::Task<void> disconnectNode(QString nodeId);
    static QCoro::Task<void> logout();

    // Throw kes::ApiError without a stored token.
    static QCoro::Task<QJsonObject> subscribe(QString planId);
    static QCoro::Task<QJsonObject> orderStatus(QString tradeNo);

    // {"ok": false} without a stored token (no request).
    static QCoro::Task<QJsonObject> devices();
    // True exactly when the service says "ok"; false without a stored token (no request).
    static QCoro::Task<bool> revokeDevice(qint64 id);
    // The same, answering the whole reply ({"ok": false} without a stored token, no request).
    static QCoro::Task<QJsonObject> revokeDeviceReply(qint64 id);

    // Public data, without token or capability header, each on a client of its own.
    static QCoro::Task<std::optional<QJsonArray>> plans();
    // Without a limit it waits as long as the service takes; a caller with a limit of its own
    // passes it, so that the request is withdrawn rather than left running when it passes.
    static QCoro::Task<std::optional<QJsonObject>>
    latestVersion(std::optional<std::chrono::milliseconds> limit = std::nullopt);

  private:
    static QCoro::Task<QJsonObject> get(QString path, QString token);
    // The reply of a GET with the stored token; {"ok": false} without a token.
    static QCoro::Task<QJsonObject> signedInGet(QString path);
    static QCoro::Task<QJsonObject> post(QString path, QJsonObject body,
                                         std::optional<QString> token = std::nullopt);
};

} // namespace kes
