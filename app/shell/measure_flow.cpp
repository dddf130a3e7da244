// Measuring all lines and choosing one.
#include "app/shell/shell_flows.h"

namespace kes::shell {

QCoro::Task<> pingAll(Core s) {
    if (s->pinging || s->nodes.isEmpty() || !s->hooks.measure)
        co_return;
    s->pinging = true;
    s->redraw();
    std::pair<PingMap, ProbeMap> result;
    try {
        result = co_await s->hooks.measure(s->nodes.json());
    } catch (...) {
        // measurements yield nothing on failure; the guard flag must still come down
    }
    s->pinging = false;
    if (!s->shown())
        co_return; // the frame is gone: the results are dropped
    s->pings = std::move(result.first);
    s->probes = std::move(result.second);
    s->redraw();
}

std::optional<QString> fastestNode(const ShellCore& s, const std::optional<QString>& exclude) {
    if (!s.hooks.choose)
        return std::nullopt;
    return s.hooks.choose(s.nodes, s.pings, s.probes, exclude);
}

} // namespace kes::shell
