#include "tools/kesctl/command.h"
#include "tools/kesctl/output.h"

#include "app/services/api.h"
#include "app/services/net/reply.h"

namespace kesctl {

namespace {
QCoro::Task<int> run(Context&) {
    const QString cmd = QStringLiteral("devices");
    const QJsonObject reply = co_await kes::Api::devices();
    printLine(cmd, reply);
    co_return kes::reply::isOk(reply) ? kOk : kFailed;
}
} // namespace

Command cmd_devices() {
    return {"devices", "", "the account's signed-in devices", &run};
}

} // namespace kesctl
