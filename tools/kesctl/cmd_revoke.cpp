#include "tools/kesctl/command.h"
#include "tools/kesctl/output.h"

#include "app/services/api.h"

namespace kesctl {

namespace {
QCoro::Task<int> run(Context& c) {
    const QString cmd = QStringLiteral("revoke");
    bool isNumber = false;
    const qint64 id = c.args.size() == 1 ? c.args[0].toLongLong(&isNumber) : 0;
    if (!isNumber) {
        printFailure(cmd, QStringLiteral("usage: kesctl revoke <device id>"));
        co_return kUsage;
    }
    const bool ok = co_await kes::Api::revokeDevice(id);
    printLine(cmd, QJsonObject{{QStringLiteral("ok"), ok}, {QStringLiteral("id"), id}});
    co_return ok ? kOk : kFailed;
}
} // namespace

Command cmd_revoke() {
    return {"revoke", "<device id>", "sign another device out", &run};
}

} // namespace kesctl
