#include "app/services/log/log_redact.h"

#include "app/services/text_format.h"

#include <QRegularExpression>

namespace kes::logs {

namespace {
const QRegularExpression& bearer() {
    static const QRegularExpression re(QStringLiteral(R"((\bBearer\s+)[^\s"',;]+)"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}
const QRegularExpression& authorization() {
    static const QRegularExpression re(QStringLiteral(R"((\bAuthorization\b["']?\s*[:=]\s*)[^\r\n]*)"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}
// "PrivateKey = …", "PresharedKey=…" in a configuration text.
const QRegularExpression& keyLine() {
    static const QRegularExpression re(QStringLiteral(R"(((?:Private|Preshared)Key\s*=\s*)\S+)"),
                                       QRegularExpression::CaseInsensitiveOption);
    return re;
}
// A 32-byte key in base64, whatever its name: 43 characters and "=".
const QRegularExpression& bareKey() {
    static const QRegularExpression re(
        QStringLiteral(R"((?<![A-Za-z0-9+/])[A-Za-z0-9+/]{42}[AEIMQUYcgkosw048]=)"));
    return re;
}
// "password": "…" and its kin in a JSON text (a body quoted in a message).
const QRegularExpression& secretField() {
    static const QRegularExpression re(
        QStringLiteral(
            R"re(("(?:password|new_password|old_password|code|token|private_key|preshared_key|privateKey|presharedKey)"\s*:\s*)"(?:[^"\\]|\\.)*")re"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}
const QRegularExpression& urlQuery() {
    static const QRegularExpression re(
        QStringLiteral(R"((\b[a-z][a-z0-9+.-]*://[^\s?#"'<>]*)[?#][^\s"'<>]*)"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}
const QRegularExpression& email() {
    static const QRegularExpression re(
        QStringLiteral(R"([A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(?:\.[A-Za-z0-9-]+)+)"));
    return re;
}
} // namespace

QString logEmail(const QString& address) {
    const QString masked = format::maskEmail(address);
    if (masked != address)
        return masked;
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    return at < 0 ? QString(kHidden) : QStringLiteral("**") + address.mid(at);
}

QString redact(QString line, const QStringList& secrets) {
    for (const QString& s : secrets)
        if (s.size() >= 4)
            line.replace(s, kHidden);
    const QString keep = QStringLiteral("\\1") + kHidden;
    line.replace(authorization(), keep);
    line.replace(bearer(), keep);
    line.replace(keyLine(), keep);
    line.replace(secretField(), QStringLiteral("\\1\"") + kHidden + QLatin1Char('"'));
    line.replace(bareKey(), kHidden);
    line.replace(urlQuery(), QStringLiteral("\\1?") + kHidden);
    // Last, so an address in a URL's query is gone with the query.
    QString out;
    qsizetype from = 0;
    for (auto it = email().globalMatch(line); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += QStringView(line).mid(from, m.capturedStart() - from);
        out += logEmail(m.captured());
        from = m.capturedEnd();
    }
    out += QStringView(line).mid(from);
    return out;
}

} // namespace kes::logs
