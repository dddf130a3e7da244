#include "tools/kesctl/command.h"
#include "tools/kesctl/output.h"
#include "tools/kesctl/shell_printer.h"

#include "app/services/store.h"
#include "app/services/vpn.h"
#include "app/shell/shell_flows.h"
#include "app/shell/status_mapping.h"

namespace kesctl {

namespace {
QCoro::Task<int> run(Context&) {
    const QString cmd = QStringLiteral("disconnect");
    kes::ShellState shell;
    ShellPrinter printer(shell, cmd);
    const kes::Core core = shell.core();
    core->currentId = kes::Store::currentNode();
    core->vpnState = kes::vpnStateFromStatus(co_await kes::Vpn::status());
    co_await kes::shell::disconnect(core);
    if (core->release)
        co_await *core->release; // the line's release at the service, before the process ends
    const bool stopped = core->vpnState == kes::VpnState::disconnected;
    QJsonObject result = ShellPrinter::snapshot(*core);
    result.insert(QStringLiteral("ok"), stopped);
    printLine(cmd, result);
    co_return stopped ? kOk : kFailed;
}
} // namespace

Command cmd_disconnect() {
    return {"disconnect", "", "stop the tunnel and the fallback proxy, restore the local network", &run};
}

} // namespace kesctl
