#include "tools/kesctl/command.h"
#include "tools/kesctl/output.h"

#include "app/services/api.h"
#include "app/services/net/reply.h"

namespace kesctl {

namespace {
QCoro::Task<int> run(Context&) {
    const QString cmd = QStringLiteral("devices");
    const QJsonObject reply = co_await kes::Api::devices();
    if (!kes::reply::isOk(reply)) {
        printReplyFailure(cmd, reply);
        co_return kFailed;
    }
    printLine(cmd, reply);
    co_return kOk;
}
} // namespace

Command cmd_devices() {
    return {"devices", "", "the account's signed-in devices", &run};
}

} // namespace kesctl
