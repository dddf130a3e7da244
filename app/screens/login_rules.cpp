#include "app/screens/login_rules.h"

#include "app/services/net/reply.h"

namespace kes::login {

namespace {
constexpr int kMinPasswordLength = 6;
}

std::optional<QString> submitError(const QString& email, const QString& password) {
    if (email.trimmed().isEmpty() || password.isEmpty())
        return QStringLiteral("请输入邮箱和密码");
    if (password.size() < kMinPasswordLength)
        return QStringLiteral("密码至少 6 位");
    return std::nullopt;
}

std::optional<QString> sendCodeError(const QString& email) {
    if (email.trimmed().isEmpty())
        return QStringLiteral("请先输入邮箱");
    return std::nullopt;
}

SendCodeButton sendCodeButton(int countdown, bool sending) {
    if (countdown > 0)
        return {QString::number(countdown) + QLatin1Char('s'), false};
    if (sending)
        return {QStringLiteral("发送中"), false};
    return {QStringLiteral("获取验证码"), true};
}

QString replyError(const QJsonObject& reply, const QString& fallback) {
    const QString text = reply::textOf(reply.value(QLatin1String("error")));
    return text.trimmed().isEmpty() ? fallback : text;
}

} // namespace kes::login
