#include "app/services/text_format.h"

#include <QDateTime>

namespace kes::format {

int daysLeft(std::optional<qint64> expireAt, qint64 nowSecs) {
    if (!expireAt || *expireAt <= 0)
        return 0;
    const qint64 hours = (*expireAt - nowSecs) / 3600; // cut toward zero
    if (hours <= 0)
        return 0;
    return static_cast<int>((hours + 23) / 24);
}

int daysLeft(std::optional<qint64> expireAt) {
    return daysLeft(expireAt, QDateTime::currentSecsSinceEpoch());
}

QString fmtDate(std::optional<qint64> ts) {
    if (!ts || *ts <= 0)
        return QStringLiteral("-");
    const QDate d = QDateTime::fromSecsSinceEpoch(*ts).date();
    return QString::number(d.year()) + QLatin1Char('-') + two(d.month()) + QLatin1Char('-') + two(d.day());
}

QString two(int n) {
    return QString::number(n).rightJustified(2, QLatin1Char('0'));
}

QString maskEmail(const QString& email) {
    if (email.isEmpty())
        return QStringLiteral("-");
    const qsizetype at = email.indexOf(QLatin1Char('@'));
    if (at < 3)
        return email;
    const QString stars = at <= 6 ? QStringLiteral("**") : QStringLiteral("****");
    return email.left(2) + stars + email.mid(at);
}

} // namespace kes::format
