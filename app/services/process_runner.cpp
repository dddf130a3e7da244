#include "app/services/process_runner.h"

#include "app/services/precise_timer.h"

#include <QProcess>
#include <QTimer>
#include <coroutine>
#include <memory>
#include <utility>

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

// Waits until the process has ended or could not start (QProcess reports both only later, from
// the event loop), or until the limit. The coroutine resumes from a fresh event, never inside
// one of the process's own signals, so the caller may destroy it right away. (Copyable, as the
// compiler may copy an awaiter; the copies share one waiting state.)
class ProcessEnd {
  public:
    ProcessEnd(QProcess* process, std::chrono::milliseconds limit)
        : process_(process), limit_(limit), wait_(std::make_shared<Wait>()) {}

    bool await_ready() const noexcept { return process_->state() == QProcess::NotRunning; }
    void await_suspend(std::coroutine_handle<> handle) {
        Wait* w = wait_.get();
        w->handle = handle;
        QObject::connect(process_, &QProcess::finished, &w->context, [w] { w->wake(); });
        QObject::connect(process_, &QProcess::errorOccurred, &w->context, [w](QProcess::ProcessError e) {
            if (e == QProcess::FailedToStart)
                w->wake();
        });
        makePrecise(w->timer);
        QObject::connect(&w->timer, &QTimer::timeout, &w->context, [w] { w->wake(); });
        w->timer.start(std::max(limit_, std::chrono::milliseconds(1)));
    }
    // true when the process is no longer running
    bool await_resume() const noexcept { return process_->state() == QProcess::NotRunning; }

  private:
    struct Wait {
        QTimer timer;
        QObject context; // receiver of the connections; they end with it
        std::coroutine_handle<> handle;
        void wake() {
            if (!handle)
                return;
            const std::coroutine_handle<> h = std::exchange(handle, {});
            timer.stop();
            QTimer::singleShot(0, [h] { h.resume(); });
        }
    };

    QProcess* process_;
    std::chrono::milliseconds limit_;
    std::shared_ptr<Wait> wait_;
};

QCoro::Task<std::optional<ProcessOutput>> run(QString program, QStringList arguments,
                                              std::chrono::milliseconds limit) {
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->start(program, arguments, QIODevice::ReadOnly);
    const bool ended = co_await ProcessEnd(process.get(), limit);
    if (!ended) {
        abandon(std::move(process));
        co_return std::nullopt;
    }
    if (process->error() == QProcess::FailedToStart || process->exitStatus() != QProcess::NormalExit)
        co_return std::nullopt;
    ProcessOutput out{process->readAllStandardOutput(), process->readAllStandardError()};
    co_return out;
}
} // namespace

QCoro::Task<bool> processEnded(QProcess& process, std::chrono::milliseconds limit) {
    co_return co_await ProcessEnd(&process, limit);
}

ProcessRunner systemProcessRunner() {
    return &run;
}

} // namespace kes
