#include "app/shell/line_measures.h"

namespace kes {

LineMeasures::LineMeasures(const NodeList& nodes, const PingMap& pings, const ProbeMap& probes)
    : records_(nodes.records()), pings_(pings), probeMap_(probes) {
    echoes_.reserve(nodes.endpoints().size());
    for (const QString& endpoint : nodes.endpoints())
        echoes_.append(pings.value(endpoint));
    probes_.reserve(nodes.probeUrls().size());
    for (const QString& url : nodes.probeUrls())
        probes_.append(probes.value(url));
}

LineMeasures LineMeasures::inListOrder(const NodeList& nodes,
                                       const std::vector<std::optional<double>>& echoes,
                                       const std::vector<std::optional<ProbeStat>>& probes,
                                       const PingMap& pings, const ProbeMap& probeMap) {
    if (echoes.size() != static_cast<size_t>(nodes.endpoints().size()) ||
        probes.size() != static_cast<size_t>(nodes.probeUrls().size()))
        return LineMeasures(nodes, pings, probeMap);
    LineMeasures m;
    m.records_ = nodes.records();
    m.pings_ = pings;
    m.probeMap_ = probeMap;
    m.echoes_ = QList<std::optional<double>>(echoes.begin(), echoes.end());
    m.probes_ = QList<std::optional<ProbeStat>>(probes.begin(), probes.end());
    return m;
}

bool LineMeasures::madeFrom(const NodeList& nodes, const PingMap& pings, const ProbeMap& probes) const {
    return records_.isSharedWith(nodes.records()) && pings_.isSharedWith(pings) &&
           probeMap_.isSharedWith(probes);
}

} // namespace kes
