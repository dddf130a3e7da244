// kesctl diag <file>
//   Writes the diagnostics zip the settings page exports: both logs, the versions, the line in
//   use and this run's measurements and toasts.
#include "tools/kesctl/command.h"
#include "tools/kesctl/output.h"

#include "app/services/log/diagnostic_notes.h"
#include "app/services/log/diagnostics.h"
#include "app/services/store.h"

#include <QFileInfo>

namespace kesctl {

namespace {

const QString kCmd = QStringLiteral("diag");

QCoro::Task<int> run(Context& context) {
    const QString file = QFileInfo(context.args.value(0)).absoluteFilePath();
    // A process of its own has connected nothing: the line is the one remembered.
    if (kes::diag::notes().line.isEmpty())
        if (const std::optional<QString> node = kes::Store::currentNode())
            kes::diag::noteLine(*node);
    const std::optional<QString> problem = co_await kes::diag::writeDiagnostics(file);
    if (problem) {
        printFailure(kCmd, *problem);
        co_return kFailed;
    }
    printLine(kCmd, {{QStringLiteral("ok"), true}, {QStringLiteral("file"), file}});
    co_return kOk;
}

} // namespace

Command cmd_diag() {
    return {"diag", "<file>",
            "write the diagnostics zip (both logs, versions, line, measurements, toasts) to <file>", &run};
}

} // namespace kesctl
