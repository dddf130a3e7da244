#pragma once
// kesctl prints one compact JSON object per line on stdout, each with "cmd". Secrets never
// appear: any "token" or "password" member, at any depth, is dropped before printing.
#include <QJsonObject>
#include <QString>

namespace kesctl {

void printLine(const QString& command, QJsonObject fields);
// {"cmd": command, "ok": false, "error": error}
void printFailure(const QString& command, const QString& error);
// A note for the person at the terminal, on stderr.
void note(const QString& text);

} // namespace kesctl
