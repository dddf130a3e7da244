#include "tools/kesctl/command.h"
#include "tools/kesctl/output.h"

#include "app/services/api.h"
#include "app/services/net/reply.h"

namespace kesctl {

namespace {
QCoro::Task<int> run(Context& c) {
    const QString cmd = QStringLiteral("revoke");
    bool isNumber = false;
    const qint64 id = c.args[0].toLongLong(&isNumber);
    if (!isNumber)
        co_return refuse(c,
                         QStringLiteral("the device id must be a number (kesctl devices lists them), not ") +
                             c.args[0]);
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
