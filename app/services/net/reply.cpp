#include "app/services/net/reply.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>
#include <QStringDecoder>

namespace kes::reply {

QString textOf(const QJsonValue& v) {
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Double: {
        // Whole numbers exactly as written (ids beyond 2^53 too), fractions in their shortest form.
        const qint64 whole = v.toInteger(0);
        if (whole == v.toInteger(1))
            return QString::number(whole);
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    }
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return {};
    }
}

std::optional<QJsonObject> objectOf(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

std::optional<QJsonArray> plansOf(const QJsonObject& reply) {
    const QJsonValue plans = reply.value(QStringLiteral("plans"));
    if (!plans.isArray())
        return std::nullopt;
    QJsonArray copies;
    for (const QJsonValue& plan : plans.toArray()) {
        if (!plan.isObject())
            return std::nullopt;
        copies.append(plan.toObject());
    }
    return copies;
}

namespace {
std::optional<QString> strictUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

std::optional<QString> nonEmpty(QString text) {
    if (text.isEmpty())
        return std::nullopt;
    return text;
}
} // namespace

std::optional<QString> echoedAddress(const QByteArray& body, bool jsonIp) {
    auto text = strictUtf8(body);
    if (!text)
        return std::nullopt;
    if (!jsonIp)
        return nonEmpty(text->trimmed());
    QJsonParseError error{};
    QJsonDocument doc = QJsonDocument::fromJson(text->toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    QJsonValue ip = doc.object().value(QStringLiteral("ip"));
    if (ip.isUndefined() || ip.isNull())
        return std::nullopt;
    // "taken in its text form": numbers and truth values are written as text
    QString ipText = ip.isString() ? ip.toString() : ip.toVariant().toString();
    return nonEmpty(ipText);
}

} // namespace kes::reply
