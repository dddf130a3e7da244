#pragma once
// Service replies are JSON objects read leniently: a missing key is absent, text is taken in its
// text form, and success is only the JSON value true under "ok".
#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>

namespace kes::reply {

inline const QString kTimeoutText = QStringLiteral("网络超时，请检查网络后重试");
inline const QString kNetworkText = QStringLiteral("网络异常，请稍后重试");

inline bool isOk(const QJsonObject& reply) {
    return reply.value(QLatin1String("ok")) == QJsonValue(true);
}

inline QJsonObject failure(const QString& error) {
    return QJsonObject{{QStringLiteral("ok"), false}, {QStringLiteral("error"), error}};
}

// The text form of any JSON value: texts as they are, integral numbers without a fraction,
// truth values as "true"/"false"; absent, null, lists and objects as empty text.
QString textOf(const QJsonValue& v);

// A reply body as the object it must be; nothing when it is not JSON or JSON of another kind.
// Integers beyond 64 bits come as texts of their exact digits.
std::optional<QJsonObject> objectOf(const QByteArray& body);

// The plan list of a "/plans" reply: its "plans" when that is a list of objects only.
std::optional<QJsonArray> plansOf(const QJsonObject& reply);

// The address an exit echo's body names: strict UTF-8, trimmed plain text, or with jsonIp the
// "ip" member of a JSON object in its text form; nothing when empty or unreadable.
std::optional<QString> echoedAddress(const QByteArray& body, bool jsonIp);

} // namespace kes::reply
