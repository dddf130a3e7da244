// kesctl component tunnel|proxy
//   Makes sure the tunnel component (wireguard) or the fallback proxy (sing-box) is in the
//   component folder, downloading and verifying it when it is missing, as a connect would.
#include "tools/kesctl/command.h"
#include "tools/kesctl/output.h"

#include "app/services/kernel.h"
#include "app/services/kernel_error.h"

#include <QElapsedTimer>

namespace kesctl {

namespace {

const QString kCmd = QStringLiteral("component");

QCoro::Task<int> run(Context& context) {
    const QString which = context.args.value(0);
    if (which != QLatin1String("tunnel") && which != QLatin1String("proxy"))
        co_return refuse(context, QStringLiteral("no such component: ") + which);
    const kes::ComponentKind kind =
        which == QLatin1String("tunnel") ? kes::ComponentKind::Tunnel : kes::ComponentKind::FallbackProxy;
    const bool present = co_await kes::Kernel::isReady(kind);
    QElapsedTimer clock;
    clock.start();
    try {
        co_await kes::Kernel::ensureComponent(kind, {});
    } catch (const kes::KernelError& e) {
        printLine(kCmd, {{QStringLiteral("kind"), which},
                         {QStringLiteral("ok"), false},
                         {QStringLiteral("error"), e.message()}});
        co_return kFailed;
    }
    printLine(kCmd, {{QStringLiteral("kind"), which},
                     {QStringLiteral("ok"), true},
                     {QStringLiteral("downloaded"), !present},
                     {QStringLiteral("ms"), clock.elapsed()}});
    co_return kOk;
}

} // namespace

Command cmd_component() {
    return {"component", "tunnel|proxy",
            "make sure the tunnel component or the fallback proxy is in the component folder, downloading "
            "and verifying it when missing",
            &run};
}

} // namespace kesctl
