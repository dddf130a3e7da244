#pragma once
// The login screen's decisions: what stops a submit or a send-code before any request, and
// what the send-code button reads.
#include <QJsonObject>
#include <QString>
#include <optional>

namespace kes::login {

// The error that keeps a submit from starting, or nothing. The e-mail is trimmed, the password
// is taken as typed.
std::optional<QString> submitError(const QString& email, const QString& password);

// The error that keeps a send-code from starting, or nothing.
std::optional<QString> sendCodeError(const QString& email);

struct SendCodeButton {
    QString label;
    bool enabled = false;
};
// "59s" while the countdown runs, "发送中" while sending, else "获取验证码".
SendCodeButton sendCodeButton(int countdown, bool sending);

// The message of a refused reply: its "error" in text form, else `fallback` (also for an
// error that is empty or blank, so a refusal never shows as nothing).
QString replyError(const QJsonObject& reply, const QString& fallback);

} // namespace kes::login
