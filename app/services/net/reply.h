#pragma once
// Service replies are JSON objects read leniently: a missing key is absent, text is taken in its
// text form, and success is only the JSON value true under "ok".
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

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

} // namespace kes::reply
