#include "tools/kesctl/command.h"
#include "tools/kesctl/output.h"

#include "app/services/api.h"
#include "app/services/store.h"

namespace kesctl {

namespace {
QCoro::Task<int> run(Context&) {
    const QString cmd = QStringLiteral("logout");
    co_await kes::Api::logout();
    kes::Store::logout();
    printLine(cmd, QJsonObject{{QStringLiteral("ok"), true}});
    co_return kOk;
}
} // namespace

Command cmd_logout() {
    return {"logout", "", "sign out at the service and forget the token", &run};
}

} // namespace kesctl
