#include "tools/kesctl/command.h"
#include "tools/kesctl/output.h"

#include "app/services/api.h"

namespace kesctl {

namespace {
QCoro::Task<int> run(Context&) {
    const QString cmd = QStringLiteral("me");
    const auto me = co_await kes::Api::me();
    if (!me) {
        printLine(cmd, QJsonObject{{QStringLiteral("ok"), false}});
        co_return kFailed;
    }
    printLine(cmd, *me);
    co_return kOk;
}
} // namespace

Command cmd_me() {
    return {"me", "", "the signed-in user's record", &run};
}

} // namespace kesctl
