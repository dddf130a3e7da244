#include "tools/kesctl/command.h"
#include "tools/kesctl/output.h"

#include "app/services/api.h"
#include "app/services/net/reply.h"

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
    const QJsonObject reply = co_await kes::Api::revokeDeviceReply(id);
    if (!kes::reply::isOk(reply)) {
        printReplyFailure(cmd, reply);
        co_return kFailed;
    }
    printLine(cmd, QJsonObject{{QStringLiteral("ok"), true}, {QStringLiteral("id"), id}});
    co_return kOk;
}
} // namespace

Command cmd_revoke() {
    return {"revoke", "<device id>", "sign another device out", &run};
}

} // namespace kesctl
