#pragma once
// What a log line may not carry, taken out before it is written. The callers log no secret in
// the first place; this is the second line: the secrets the library holds (the token, a
// password or code while it is in use) wherever they appear, and the shapes of the others.
#include <QString>
#include <QStringList>

namespace kes::logs {

inline constexpr QLatin1StringView kHidden("***");

// The line with every text of `secrets` (shorter than four characters: left alone, it would
// blank common words), bearer and Authorization values, WireGuard keys, JSON fields that hold a
// secret, the query and fragment of every URL and the local part of every e-mail address taken
// out.
QString redact(QString line, const QStringList& secrets);

// An e-mail address as the log shows it: as the account card masks it, and the local part
// wholly hidden where the card would show it whole (a short one).
QString logEmail(const QString& email);

} // namespace kes::logs
