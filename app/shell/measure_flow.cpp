// Measuring all lines and choosing one.
#include "app/shell/flow_log.h"
#include "app/shell/shell_flows.h"

namespace kes::shell {

QCoro::Task<> pingAll(Core s) {
    if (s->pinging || s->nodes.isEmpty() || !s->hooks.measure)
        co_return;
    s->pinging = true;
    const NodeList measured = s->nodes;
    QList<QJsonObject> lines = measured.json();
    const QStringList hosts = pingHostsOf(lines);
    s->echoesPending = QSet<QString>(hosts.begin(), hosts.end()); // each says so until its echo
    s->echoesSoFar.clear();
    s->redraw();
    LineMeasurement result;
    try {
        result = co_await s->hooks.measure(std::move(lines));
    } catch (...) {
        // measurements yield nothing on failure; the guard flag must still come down
    }
    s->pinging = false;
    s->echoesPending.clear();
    s->echoesSoFar.clear();
    if (!s->shown())
        co_return; // the frame is gone: the results are dropped
    s->pings = std::move(result.pings);
    s->probes = std::move(result.probes);
    // In the order measured they fall into place without a look-up, if the lines are still the
    // ones measured; a newer list reads them through the maps.
    s->measures = s->nodes.isSharedWith(measured)
                      ? LineMeasures::inListOrder(s->nodes, result.echoesInOrder, result.probesInOrder,
                                                  s->pings, s->probes)
                      : LineMeasures(s->nodes, s->pings, s->probes);
    noteMeasured(s->nodes, s->measures);
    s->redraw();
}

std::optional<QString> fastestNode(ShellCore& s, const std::optional<QString>& exclude) {
    if (!s.hooks.choose)
        return std::nullopt;
    return s.hooks.choose(s.nodes, s.measuresNow(), exclude);
}

} // namespace kes::shell
