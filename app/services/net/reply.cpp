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

namespace {
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// The end of the number token at `i`, and whether it is a valid JSON integer literal.
qsizetype numberEnd(const QByteArray& json, qsizetype i, bool& integer) {
    const qsizetype n = json.size();
    qsizetype j = i + (json[i] == '-');
    const qsizetype digits = j;
    while (j < n && isDigit(json[j]))
        ++j;
    integer = j > digits && (j - digits == 1 || json[digits] != '0');
    if (j < n && json[j] == '.') {
        integer = false;
        for (++j; j < n && isDigit(json[j]);)
            ++j;
    }
    if (j < n && (json[j] == 'e' || json[j] == 'E')) {
        integer = false;
        ++j;
        if (j < n && (json[j] == '+' || json[j] == '-'))
            ++j;
        while (j < n && isDigit(json[j]))
            ++j;
    }
    return std::max(j, i + 1);
}

// Integer literals beyond 64 bits would be read as the nearest double, so an id of 20 digits
// would come out rounded; written as texts they keep every digit. Texts, fractions and
// exponents are left as they are.
QByteArray quoteWideIntegers(const QByteArray& json) {
    QByteArray out;
    qsizetype copied = 0;
    const qsizetype n = json.size();
    for (qsizetype i = 0; i < n;) {
        const char c = json[i];
        if (c == '"') {
            for (++i; i < n && json[i] != '"';)
                i += json[i] == '\\' ? 2 : 1;
            ++i;
        } else if (c == '-' || isDigit(c)) {
            bool integer = false;
            const qsizetype end = numberEnd(json, i, integer);
            bool fits = true;
            if (integer)
                json.mid(i, end - i).toLongLong(&fits);
            if (!fits) {
                out.append(json.constData() + copied, i - copied);
                out.append('"').append(json.constData() + i, end - i).append('"');
                copied = end;
            }
            i = end;
        } else {
            ++i;
        }
    }
    if (copied == 0)
        return json;
    out.append(json.constData() + copied, n - copied);
    return out;
}
} // namespace

std::optional<QJsonObject> objectOf(const QByteArray& body) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(quoteWideIntegers(body), &error);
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
