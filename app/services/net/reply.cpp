#include "app/services/net/reply.h"

#include <QLocale>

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

} // namespace kes::reply
