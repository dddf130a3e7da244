// TEMPORARY until the component downloads and the line measurement land.
#include "app/shell/shell_state.h"

namespace kes {

ShellHooks defaultShellHooks(ShellState&) {
    ShellHooks h;
    h.ensureComponent = [](bool) -> QCoro::Task<void> { co_return; };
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
