#include "app/services/updates/update_version.h"

#include <QList>
#include <QRegularExpression>

namespace kes::update {

namespace {
QList<qint64> numbers(const QString& version) {
    static const QRegularExpression separators(QStringLiteral("[.+-]"));
    QList<qint64> out;
    for (const QString& piece : version.split(separators)) {
        bool ok = false;
        const qint64 n = piece.trimmed().toLongLong(&ok, 10);
        out.append(ok ? n : 0);
    }
    return out;
}
} // namespace

bool isNewer(const QString& version, const QString& current) {
    const QList<qint64> a = numbers(version);
    const QList<qint64> b = numbers(current);
    const qsizetype n = qMax(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const qint64 x = i < a.size() ? a[i] : 0;
        const qint64 y = i < b.size() ? b[i] : 0;
        if (x != y)
            return x > y;
    }
    return false;
}

bool isSafeVersionName(const QString& version) {
    if (version.isEmpty() || version.size() > 64)
        return false;
    for (QChar c : version) {
        const char16_t u = c.unicode();
        const bool ascii = (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
        if (!ascii && u != u'.' && u != u'+' && u != u'-')
            return false;
    }
    return true;
}

} // namespace kes::update
