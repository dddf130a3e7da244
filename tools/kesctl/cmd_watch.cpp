#include "tools/kesctl/command.h"
#include "tools/kesctl/output.h"
#include "tools/kesctl/retire_shell.h"
#include "tools/kesctl/shell_printer.h"

#include <QCoroTimer>
#include <QElapsedTimer>
#include <QTimer>
#include <csignal>
#include <memory>

namespace kesctl {

namespace {
volatile std::sig_atomic_t interrupted = 0;
extern "C" void onInterrupt(int) {
    interrupted = 1;
}

QCoro::Task<int> run(Context& c) {
    const QString cmd = QStringLiteral("watch");
    bool ok = true;
    const int seconds = c.args.isEmpty() ? 0 : c.args[0].toInt(&ok);
    if (c.args.size() > 1 || !ok || seconds < 0) {
        printFailure(cmd, QStringLiteral("usage: kesctl watch [seconds]"));
        co_return kUsage;
    }
    interrupted = 0;
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);

    // The signed-in frame without its window: refresh, the status tick, the guard, healing.
    auto shell = std::make_unique<kes::ShellState>();
    auto printer = std::make_unique<ShellPrinter>(*shell, cmd);
    bool signedOut = false;
    QObject::connect(shell.get(), &kes::ShellState::loginRequired, printer.get(), [&] {
        printFailure(cmd, QStringLiteral("not signed in"));
        signedOut = true;
    });
    shell->start();
    QElapsedTimer clock;
    clock.start();
    while (!interrupted && !signedOut && (seconds == 0 || clock.elapsed() < seconds * 1000LL)) {
        QTimer poll;
        poll.setSingleShot(true);
        poll.start(100);
        co_await poll;
    }
    printer.reset();
    co_await retireShell(std::move(shell));
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    printLine(cmd, {{QStringLiteral("event"), QStringLiteral("end")}});
    co_return signedOut ? kFailed : kOk;
}
} // namespace

Command cmd_watch() {
    return {"watch", "[seconds]",
            "run the status tick, guard and self-healing, printing every change, until interrupted", &run};
}

} // namespace kesctl
