#include "tools/kesctl/command.h"
#include "tools/kesctl/output.h"

#include "app/services/api.h"

namespace kesctl {

namespace {
QCoro::Task<int> run(Context&) {
    const QString cmd = QStringLiteral("nodes");
    const auto nodes = co_await kes::Api::nodes();
    if (!nodes) {
        printLine(cmd, QJsonObject{{QStringLiteral("ok"), false}});
        co_return kFailed;
    }
    printLine(cmd, *nodes);
    co_return kOk;
}
} // namespace

Command cmd_nodes() {
    return {"nodes", "", "the service's lines", &run};
}

} // namespace kesctl
