// The real component downloads and line measurement behind the shell's hooks.
#include "app/shell/ensure_component.h"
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
    // TEMPORARY until the line measurement lands.
    h.measure = [](QList<QJsonObject>) -> QCoro::Task<std::pair<PingMap, ProbeMap>> { co_return {}; };
    h.choose = [](const QList<QJsonObject>& nodes, const PingMap&, const ProbeMap&,
                  const std::optional<QString>& exclude) -> std::optional<QString> {
        for (const QJsonObject& n : nodes) {
            QString id = n.value("id").toVariant().toString();
            if (!exclude || id != *exclude)
                return id;
        }
        return nodes.isEmpty() ? std::nullopt : std::optional<QString>(nodes.first().value("id").toVariant().toString());
    };
    return h;
}

} // namespace kes
