#include "tools/kesctl/command.h"
#include "tools/kesctl/output.h"
#include "tools/kesctl/retire_shell.h"
#include "tools/kesctl/shell_printer.h"

#include "app/services/net/exchange_failure.h"
#include "app/services/net/reply.h"
#include "app/services/store.h"
#include "app/services/vpn.h"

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
    if (!ok || seconds < 0)
        co_return refuse(c, QStringLiteral("the seconds must be a whole number, not ") + c.args[0]);
    interrupted = 0;
    std::signal(SIGINT, onInterrupt);
    std::signal(SIGTERM, onInterrupt);

    // The signed-in frame without its window: refresh, the status tick, the guard, healing.
    auto shell = std::make_unique<kes::ShellState>();
    auto printer = std::make_unique<ShellPrinter>(*shell, cmd);
    bool signedOut = false;
    QObject::connect(shell.get(), &kes::ShellState::loginRequired, printer.get(), [&] {
        // The frame goes to sign-in for any failed user record; here it is told apart.
        const std::optional<kes::net::ExchangeFailure> failure = kes::net::lastFailure();
        if (!kes::Store::token())
            printNotSignedIn(cmd);
        else if (failure)
            printFailure(cmd, failure->timedOut ? kes::reply::kTimeoutText : kes::reply::kNetworkText,
                         failure->text());
        else
            printFailure(
                cmd, QStringLiteral("the service refused the stored token"),
                QStringLiteral("the service refused the stored token: sign in again with kesctl login "
                               "<email>"));
        signedOut = true;
    });
    // A connection that an earlier kesctl made through the TCP fallback: this process did not see
    // that connect, so the host is asked, as `status` does, and the guard then checks the exit
    // that carries the traffic.
    if (co_await kes::Vpn::proxyRunning()) {
        shell->core()->viaProxy = true;
        shell->core()->modeKnown = true;
    }
    shell->start();
    // The home card's figures, as the window shows them while connected: one line whenever a
    // text of them changes (once a second while the connection stands).
    kes::SessionPanel* figures = shell->session();
    QObject::connect(figures, &kes::SessionPanel::changed, printer.get(), [cmd, figures] {
        if (!figures->shown())
            return;
        QJsonObject line{{QStringLiteral("event"), QStringLiteral("figures")},
                         {QStringLiteral("time"), figures->timeText()},
                         {QStringLiteral("exit_ip"), figures->exitText()}};
        if (figures->hasRates()) {
            line.insert(QStringLiteral("down"), figures->downText());
            line.insert(QStringLiteral("up"), figures->upText());
            line.insert(QStringLiteral("down_total"), figures->downTotalText());
            line.insert(QStringLiteral("up_total"), figures->upTotalText());
        } else if (!figures->channelText().isEmpty()) {
            line.insert(QStringLiteral("channel"), figures->channelText());
        }
        printLine(cmd, line);
    });
    figures->setOnScreen(true);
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
