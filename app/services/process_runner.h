#pragma once
// Runs an outside program directly (never through a command shell) and collects its output.
// A seam: tests and benchmarks hand in their own runner to fake or count the processes.
#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>

class QProcess;

namespace kes {

struct ProcessOutput {
    QByteArray standardOutput;
    QByteArray standardError;
};

// Nothing when the program could not be started or did not end within `limit`; a program still
// running at the limit is ended.
using ProcessRunner = std::function<QCoro::Task<std::optional<ProcessOutput>>(
    QString program, QStringList arguments, std::chrono::milliseconds limit)>;

// Starts real processes (QProcess).
ProcessRunner systemProcessRunner();

// Waits until `process` has ended (or could not start), at most `limit`; true when it is no
// longer running.
QCoro::Task<bool> processEnded(QProcess& process, std::chrono::milliseconds limit);

} // namespace kes
