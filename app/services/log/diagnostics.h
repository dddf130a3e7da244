#pragma once
// The diagnostics a user can send: one zip with both logs, the versions of the program, the
// library and the system, the line in use, the latest measurements and the latest toasts with
// their times. Every text in it passes the log's redaction on the way in.
#include <QCoroTask>
#include <QString>
#include <optional>

namespace kes::diag {

// "kestrel-diagnostics-20261231-194207.zip" for the current local time.
QString suggestedFileName();

// Writes the zip to `path` (replacing a file there); nullopt when done, else why not.
QCoro::Task<std::optional<QString>> writeDiagnostics(QString path);

} // namespace kes::diag
