#pragma once
// kesctl prints one compact JSON object per line on stdout, each with "cmd". Secrets never
// appear: any "token" or "password" member, at any depth, is dropped before printing.
#include <QJsonObject>
#include <QString>

namespace kesctl {

void printLine(const QString& command, QJsonObject fields);
// {"cmd": command, "ok": false, "error": error}
void printFailure(const QString& command, const QString& error);
// The failure line of a refused or failed service reply: its "error", or what is known without
// one ("not signed in" when there is no stored token).
void printReplyFailure(const QString& command, const QJsonObject& reply);
// A note for the person at the terminal, on stderr.
void note(const QString& text);

} // namespace kesctl
