#include "app/services/process_runner.h"

#include <QCoroSignal>
#include <QDeadlineTimer>
#include <QProcess>
#include <memory>

namespace kes {

namespace {
// Ends a program that outlived its limit without waiting for it here: the QProcess goes away
// once the program is gone.
void abandon(std::unique_ptr<QProcess> process) {
    QProcess* p = process.release();
    if (p->state() == QProcess::NotRunning) {
        p->deleteLater();
        return;
    }
    QObject::connect(p, &QProcess::finished, p, &QObject::deleteLater);
    QObject::connect(p, &QProcess::errorOccurred, p, [p](QProcess::ProcessError) {
        if (p->state() == QProcess::NotRunning)
            p->deleteLater();
    });
    p->kill();
}

QCoro::Task<std::optional<ProcessOutput>> run(QString program, QStringList arguments,
                                              std::chrono::milliseconds limit) {
    QDeadlineTimer deadline(limit);
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->start(program, arguments, QIODevice::ReadOnly);
    // Not started (a missing program fails at once or a little later) and ended both come as
    // the NotRunning state; only a clean exit counts.
    while (process->state() != QProcess::NotRunning) {
        const auto left = std::chrono::milliseconds(deadline.remainingTime());
        if (deadline.hasExpired() || !(co_await qCoro(process.get(), &QProcess::stateChanged,
                                                      std::max(left, std::chrono::milliseconds(1))))) {
            abandon(std::move(process));
            co_return std::nullopt;
        }
    }
    if (process->error() == QProcess::FailedToStart || process->exitStatus() != QProcess::NormalExit)
        co_return std::nullopt;
    ProcessOutput out{process->readAllStandardOutput(), process->readAllStandardError()};
    co_return out;
}
} // namespace

ProcessRunner systemProcessRunner() {
    return &run;
}

} // namespace kes
