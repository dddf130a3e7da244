#include "tools/kesctl/command.h"
#include "tools/kesctl/exit_address.h"
#include "tools/kesctl/output.h"
#include "tools/kesctl/shell_printer.h"
#include "tools/kesctl/signed_in.h"

#include "app/services/net/reply.h"
#include "app/services/vpn.h"
#include "app/shell/shell_flows.h"
#include "app/shell/status_mapping.h"

namespace kesctl {

namespace {
QCoro::Task<int> run(Context& c) {
    const QString cmd = QStringLiteral("connect");
    const QString target = c.args.value(0, QStringLiteral("auto"));
    kes::ShellState shell;
    ShellPrinter printer(shell, cmd);
    const kes::Core core = shell.core();
    if (const QJsonObject me = co_await loadSignedIn(core); !kes::reply::isOk(me)) {
        printReplyFailure(cmd, me);
        co_return kFailed;
    }
    // What the host runs now, as a frame would find it: the connect then knows what it leaves.
    core->vpnState = kes::vpnStateFromStatus(co_await kes::Vpn::status());

    std::optional<QString> node = target;
    if (target == QLatin1String("auto")) {
        // the one-tap connect's automatic choice, over a fresh measurement
        co_await kes::shell::pingAll(core);
        node = kes::shell::fastestNode(*core);
        if (!node) {
            printFailure(cmd, QStringLiteral("暂无可用线路，请稍后重试"));
            co_return kFailed;
        }
    }
    co_await kes::shell::connect(core, *node);

    const bool up = core->vpnState == kes::VpnState::connected;
    QJsonObject result = ShellPrinter::snapshot(*core);
    result.insert(QStringLiteral("ok"), up);
    if (up)
        result.insert(QStringLiteral("exit_ip"), co_await currentExitAddress(core->viaProxy));
    printLine(cmd, result);
    co_return up ? kOk : kFailed;
}
} // namespace

Command cmd_connect() {
    return {"connect", "[id|auto]",
            "connect a line (auto: measure and choose), through the host on this machine", &run};
}

} // namespace kesctl
