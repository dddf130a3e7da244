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
    printLine(cmd, {{QStringLiteral("ok"), true},
                    {QStringLiteral("status"), status},
                    {QStringLiteral("node"), node ? QJsonValue(*node) : QJsonValue()},
                    {QStringLiteral("exit_ip"), exit}});
    co_return kOk;
}
} // namespace

Command cmd_status() {
    return {"status", "", "the host's connection status, the remembered line and the exit address", &run};
}

} // namespace kesctl
