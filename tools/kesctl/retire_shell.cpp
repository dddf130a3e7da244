#include "tools/kesctl/retire_shell.h"

#include "common/time_scale.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QTimer>
#include <chrono>

namespace kesctl {

namespace {
// Longer than any flow takes to notice its frame is gone: a line measurement finishes the
// pings and the probe it has started.
constexpr std::chrono::milliseconds kFlowsEnd{60000};
constexpr std::chrono::milliseconds kPoll{20};
} // namespace

QCoro::Task<bool> retireShell(std::unique_ptr<kes::ShellState> shell) {
    shell->stop();
    const std::weak_ptr<kes::ShellCore> core = shell->core();
    shell.reset();
    QElapsedTimer clock;
    clock.start();
    const auto limit = kes::time::scaled(kFlowsEnd);
    while (!core.expired() && std::chrono::milliseconds(clock.elapsed()) < limit) {
        QTimer poll;
        poll.setSingleShot(true);
        poll.start(kPoll);
        co_await poll;
    }
    co_return core.expired();
}

} // namespace kesctl
