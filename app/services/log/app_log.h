#pragma once
// The library's log: the kes.* categories (log_categories.h) written, redacted, to
// "kestrel-app.log" in the user's data folder, with the time and the category on each line.
// A folder that cannot be written costs nothing else: the client runs on without a log, and
// the diagnostics say why.
#include <QString>
#include <QStringList>

namespace kes::logs {

inline constexpr QLatin1StringView kAppLogStem("kestrel-app");

// The user's data folder's "Kestrel" (on Windows %LOCALAPPDATA%\Kestrel, beside the components).
QString defaultDirectory();

// Writes the kes.* categories to `directory` from now on (again: to the new folder); other
// categories go on to the handler that was there.
void start(const QString& directory = defaultDirectory());
// Back to the handler that was there before start (tests).
void stop();

// A text the library holds that no line may show (the token; a password or code while a
// sign-in runs); forget it when it is no longer held.
void hide(const QString& secret);
void forget(const QString& secret);

// The log's files, newest first, or why there are none.
QStringList files();
QString absence();

} // namespace kes::logs
