#pragma once
// kesctl prints one compact JSON object per line on stdout, each with "cmd". Secrets never
// appear: any "token" or "password" member, at any depth, is dropped before printing. A failure
// is also said on stderr, in one line for the person at the terminal.
#include <QJsonObject>
#include <QString>

namespace kesctl {

void printLine(const QString& command, QJsonObject fields);
// {"cmd": command, "ok": false, "error": error} with "cause" (what happened, when there is more to
// say than the error's text); on stderr "kesctl <command>: " and the cause, or else the error.
void printFailure(const QString& command, const QString& error, const QString& cause = {});
// The same with more members on the line.
void printFailure(const QString& command, const QString& error, const QString& cause, QJsonObject more);
// The failure line of a refused or failed service reply: its "error" (with the cause of a
// failure on our side: the address tried and what happened), or "not signed in" when there is
// no stored token.
void printReplyFailure(const QString& command, const QJsonObject& reply);
// "not signed in", with what to do about it.
void printNotSignedIn(const QString& command);
// What went wrong on our side in the last failed exchange with the service, for a reply that
// carries one of the client's fixed network texts; empty otherwise.
QString networkCause(const QString& error);
// A note for the person at the terminal, on stderr.
void note(const QString& text);

} // namespace kesctl
