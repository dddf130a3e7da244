#include "app/shell/fastest_node.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

namespace kes {

namespace {
constexpr double kCrowded = 0.8;        // preferred regions count from below this load
constexpr double kLoadTolerance = 0.02; // loads this close are a tie, settled by score
constexpr double kLoadSlack = 1e-9;     // so that 0.32 against 0.30 is within the tolerance
constexpr double kLatencyScaleMs = 600;
constexpr double kThroughputScaleMbps = 20;
constexpr double kThroughputWeight = 0.55;
constexpr double kLatencyWeight = 0.45;
constexpr double kPingBase = 0.15;
constexpr double kPingWeight = 0.45;

const std::string_view kPreferredFirst = "hk";
const std::string_view kPreferredThen = "us";

double unit(double v) {
    return std::clamp(v, 0.0, 1.0);
}

struct RegionBest {
    qsizetype node;
    double score;
};

std::optional<QString> idOf(const NodeRecord& node) {
    if (node.id.isEmpty())
        return std::nullopt;
    return node.id;
}

bool isExcluded(const NodeRecord& node, const std::optional<QString>& exclude) {
    return exclude && node.id == *exclude;
}

// No measured node: the first hk node not excluded, else the first not excluded, else the first.
std::optional<QString> unmeasuredChoice(const NodeList& nodes, const std::optional<QString>& exclude) {
    const int hk = nodes.regionIndex(kPreferredFirst);
    if (hk >= 0)
        for (const NodeRecord& node : nodes)
            if (node.choiceRegion == hk && !isExcluded(node, exclude))
                return idOf(node);
    for (const NodeRecord& node : nodes)
        if (!isExcluded(node, exclude))
            return idOf(node);
    return idOf(nodes.first());
}

std::optional<QString> choose(const NodeList& nodes, const LineMeasures& measures,
                              const std::optional<QString>& exclude) {
    if (nodes.isEmpty())
        return std::nullopt;

    std::vector<RegionBest> best;                            // in the order regions first got a node
    std::vector<int> slot(nodes.choiceRegions().size(), -1); // region -> its place in `best`
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        const NodeRecord& node = nodes[i];
        const std::optional<double> score = scoreOf(node, measures);
        if (!score)
            continue;
        int& place = slot[static_cast<size_t>(node.choiceRegion)];
        if (place >= 0 && !(*score > best[static_cast<size_t>(place)].score))
            continue; // not better than its region's best: excluded or not, it changes nothing
        if (isExcluded(node, exclude))
            continue;
        if (place < 0) {
            place = static_cast<int>(best.size());
            best.push_back({i, *score});
        } else {
            best[static_cast<size_t>(place)] = {i, *score};
        }
    }
    if (best.empty())
        return unmeasuredChoice(nodes, exclude);

    for (const std::string_view preferred : {kPreferredFirst, kPreferredThen}) {
        const int region = nodes.regionIndex(preferred);
        if (region < 0 || slot[static_cast<size_t>(region)] < 0)
            continue;
        const NodeRecord& node = nodes[best[static_cast<size_t>(slot[static_cast<size_t>(region)])].node];
        if (node.load < kCrowded)
            return idOf(node);
    }

    const RegionBest* chosen = nullptr;
    double chosenLoad = 2;
    double chosenScore = -1;
    for (const RegionBest& candidate : best) {
        const double load = nodes[candidate.node].load;
        if (!chosen || load < chosenLoad - kLoadTolerance - kLoadSlack ||
            (std::fabs(load - chosenLoad) <= kLoadTolerance + kLoadSlack && candidate.score > chosenScore)) {
            chosen = &candidate;
            chosenLoad = load;
            chosenScore = candidate.score;
        }
    }
    return idOf(nodes[chosen->node]);
}

// The frame asks at every redraw with the same lines and measures. The last inputs are kept
// (sharing their data), so any change to them detaches the caller's copy and the next call
// computes afresh.
struct LastChoice {
    NodeList nodes;
    LineMeasures measures;
    std::optional<QString> exclude;
    std::optional<QString> chosen;
    bool valid = false;

    bool matches(const NodeList& n, const LineMeasures& m, const std::optional<QString>& e) const {
        return valid && nodes.isSharedWith(n) && measures.isSharedWith(m) && exclude == e;
    }
};

// The measures last made from maps, for callers that hold only the maps.
struct LastMeasures {
    LineMeasures measures;
    bool valid = false;
};

double probeScore(const ProbeStat& stat) {
    return kThroughputWeight * unit(stat.mbps / kThroughputScaleMbps) +
           kLatencyWeight * unit(1.0 - stat.latencyMs / kLatencyScaleMs);
}

double pingScore(double ms) {
    return kPingBase + kPingWeight * unit(1.0 - ms / kLatencyScaleMs);
}
} // namespace

std::optional<double> scoreOf(const NodeRecord& node, const LineMeasures& measures) {
    if (const std::optional<ProbeStat>& stat = measures.probeOf(node))
        return probeScore(*stat);
    if (const std::optional<double>& ms = measures.echoOf(node))
        return pingScore(*ms);
    return std::nullopt;
}

std::optional<double> scoreOf(const NodeRecord& node, const PingMap& pings, const ProbeMap& probes) {
    if (!node.probe.isEmpty()) {
        const auto it = probes.constFind(node.probe);
        if (it != probes.cend() && it->has_value())
            return probeScore(**it);
    }
    const auto it = pings.constFind(node.endpoint);
    if (it != pings.cend() && it->has_value())
        return pingScore(**it);
    return std::nullopt;
}

std::optional<double> scoreOf(const QJsonObject& node, const PingMap& pings, const ProbeMap& probes) {
    return scoreOf(nodeRecordOf(node), pings, probes);
}

double loadOf(const QJsonObject& node) {
    return nodeRecordOf(node).load;
}

QString regionOf(const QString& endpoint) {
    std::string region;
    choiceRegionInto(endpoint, region);
    return QString::fromLatin1(region.data(), static_cast<qsizetype>(region.size()));
}

std::optional<QString> fastestNode(const NodeList& nodes, const LineMeasures& measures,
                                   const std::optional<QString>& exclude) {
    thread_local LastChoice last;
    if (!last.matches(nodes, measures, exclude))
        last = {nodes, measures, exclude, choose(nodes, measures, exclude), true};
    return last.chosen;
}

std::optional<QString> fastestNode(const NodeList& nodes, const PingMap& pings, const ProbeMap& probes,
                                   const std::optional<QString>& exclude) {
    thread_local LastMeasures last;
    if (!last.valid || !last.measures.madeFrom(nodes, pings, probes))
        last = {LineMeasures(nodes, pings, probes), true};
    return fastestNode(nodes, last.measures, exclude);
}

std::optional<QString> fastestNode(const QList<QJsonObject>& nodes, const PingMap& pings,
                                   const ProbeMap& probes, const std::optional<QString>& exclude) {
    const NodeList list(nodes);
    return choose(list, LineMeasures(list, pings, probes), exclude);
}

} // namespace kes
