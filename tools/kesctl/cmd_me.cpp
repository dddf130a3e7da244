#include "tools/kesctl/command.h"
#include "tools/kesctl/output.h"

#include "app/services/api.h"
#include "app/services/net/reply.h"

namespace kesctl {

namespace {
QCoro::Task<int> run(Context&) {
    const QString cmd = QStringLiteral("me");
    const QJsonObject reply = co_await kes::Api::meReply();
    if (!kes::reply::isOk(reply)) {
        printReplyFailure(cmd, reply);
        co_return kFailed;
    }
    printLine(cmd, reply);
    co_return kOk;
}
} // namespace

Command cmd_me() {
    return {"me", "", "the signed-in user's record", &run};
}

} // namespace kesctl
