// The real component downloads and line measurement behind the shell's hooks.
#include "app/shell/ensure_component.h"
#include "app/shell/fastest_node.h"
#include "app/shell/line_measurement.h"
#include "app/shell/shell_state.h"

#include <QPointer>

namespace kes {

ShellHooks defaultShellHooks(ShellState& owner) {
    ShellHooks h;
    QPointer<ShellState> view(&owner);
    h.ensureComponent = [view](bool fallbackProxy) -> QCoro::Task<void> {
        const ComponentKind kind = fallbackProxy ? ComponentKind::FallbackProxy : ComponentKind::Tunnel;
        // The dialog belongs to the frame; once the frame is gone the download goes on without it.
        KernelProgress* dialog = view ? view->kernelProgress() : nullptr;
        std::function<bool()> frameAlive = [view] { return view && view->isAlive(); };
        co_await ensureWithProgress(kind, dialog, std::move(frameAlive));
    };
    h.measure = [view](QList<QJsonObject> nodes) -> QCoro::Task<LineMeasurement> {
        // each line's "测速中…" ends with its own echo, not with the last one
        EchoAnswered echoed = [view](const QString& host, std::optional<double> ms) {
            if (view)
                view->echoAnswered(host, ms);
        };
        co_return co_await measureLines(nodes, systemProcessRunner(), std::move(echoed));
    };
    h.choose = [](const NodeList& nodes, const LineMeasures& measures,
                  const std::optional<QString>& exclude) { return fastestNode(nodes, measures, exclude); };
    return h;
}

} // namespace kes
