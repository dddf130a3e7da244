#include "tools/kesctl/command.h"
#include "tools/kesctl/exit_address.h"
#include "tools/kesctl/output.h"

#include "app/services/store.h"
#include "app/services/vpn.h"

namespace kesctl {

namespace {
QCoro::Task<int> run(Context&) {
    const QString cmd = QStringLiteral("status");
    const QString status = co_await kes::Vpn::status();
    const auto node = kes::Store::currentNode();
    const QJsonValue exit = co_await currentExitAddress(false);
    // Asked of the host, so that a process started after the connect knows it too.
    const bool fallback = co_await kes::Vpn::proxyRunning();
    QJsonObject line{{QStringLiteral("ok"), true},
                     {QStringLiteral("status"), status},
                     {QStringLiteral("node"), node ? QJsonValue(*node) : QJsonValue()},
                     {QStringLiteral("exit_ip"), exit},
                     {QStringLiteral("fallback"), fallback}};
    if (fallback)
        line.insert(QStringLiteral("fallback_exit_ip"), co_await currentExitAddress(true));
    printLine(cmd, line);
    co_return kOk;
}
} // namespace

Command cmd_status() {
    return {"status", "",
            "the host's connection status, the remembered line, the exit address, and whether (and with "
            "which exit) the TCP fallback runs",
            &run};
}

} // namespace kesctl
