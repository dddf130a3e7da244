#include "app/shell/fastest_node.h"

#include "app/services/net/reply.h"

#include <QJsonValue>
#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>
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

const QLatin1String kId("id");
const QLatin1String kEndpoint("endpoint");
const QLatin1String kProbe("probe");
const QLatin1String kLoad("load");
const std::string_view kPreferredFirst = "hk";
const std::string_view kPreferredThen = "us";

double unit(double v) {
    return std::clamp(v, 0.0, 1.0);
}

struct RegionBest {
    qsizetype node;
    double score;
};

const std::string_view kOther = "other";

// The region as plain ASCII letters, written into `out` (whose buffer is reused from node to
// node, so a short region costs no allocation). An ASCII label is read in place; a label with
// anything else at its start goes through full Unicode lowering, since a few non-ASCII letters
// lower to ASCII ones (the Kelvin sign to "k").
void regionInto(QStringView endpoint, std::string& out) {
    out.clear();
    for (const QChar c : endpoint) {
        const char16_t u = c.unicode();
        if (u >= u'a' && u <= u'z')
            out.push_back(static_cast<char>(u));
        else if (u >= u'A' && u <= u'Z')
            out.push_back(static_cast<char>(u - u'A' + u'a'));
        else if (u < 0x80)
            break; // the dot, a digit, a dash...: the letters end here
        else {
            out.clear();
            const qsizetype dot = endpoint.indexOf(u'.');
            const QString label = (dot < 0 ? endpoint : endpoint.left(dot)).toString().toLower();
            for (const QChar l : label) {
                if (l < u'a' || l > u'z')
                    break;
                out.push_back(static_cast<char>(l.unicode()));
            }
            break;
        }
    }
    if (out.empty())
        out = kOther;
}

// Regions keyed by their letters, looked up without building a key.
struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

std::optional<QString> idOf(const QJsonObject& node) {
    QString id = reply::textOf(node.value(kId));
    if (id.isEmpty())
        return std::nullopt;
    return id;
}

bool isExcluded(const QJsonObject& node, const std::optional<QString>& exclude) {
    return exclude && reply::textOf(node.value(kId)) == *exclude;
}

std::optional<double> scoreWith(const QJsonObject& node, const QString& endpoint, const PingMap& pings,
                                const ProbeMap& probes) {
    const QString probe = reply::textOf(node.value(kProbe));
    if (!probe.isEmpty()) {
        const auto it = probes.constFind(probe);
        if (it != probes.cend() && it->has_value()) {
            const ProbeStat& stat = **it;
            return kThroughputWeight * unit(stat.mbps / kThroughputScaleMbps) +
                   kLatencyWeight * unit(1.0 - stat.latencyMs / kLatencyScaleMs);
        }
    }
    const auto it = pings.constFind(endpoint);
    if (it != pings.cend() && it->has_value())
        return kPingBase + kPingWeight * unit(1.0 - **it / kLatencyScaleMs);
    return std::nullopt;
}

// No measured node: the first hk node not excluded, else the first not excluded, else the first.
std::optional<QString> unmeasuredChoice(const QList<QJsonObject>& nodes,
                                        const std::optional<QString>& exclude) {
    std::string region;
    for (const QJsonObject& node : nodes) {
        regionInto(reply::textOf(node.value(kEndpoint)), region);
        if (region == kPreferredFirst && !isExcluded(node, exclude))
            return idOf(node);
    }
    for (const QJsonObject& node : nodes)
        if (!isExcluded(node, exclude))
            return idOf(node);
    return idOf(nodes.front());
}
} // namespace

double loadOf(const QJsonObject& node) {
    const QJsonValue v = node.value(kLoad);
    return v.isDouble() ? unit(v.toDouble()) : 0.0;
}

std::optional<double> scoreOf(const QJsonObject& node, const PingMap& pings, const ProbeMap& probes) {
    return scoreWith(node, reply::textOf(node.value(kEndpoint)), pings, probes);
}

QString regionOf(const QString& endpoint) {
    std::string region;
    regionInto(endpoint, region);
    return QString::fromLatin1(region.data(), static_cast<qsizetype>(region.size()));
}

namespace {
std::optional<QString> choose(const QList<QJsonObject>& nodes, const PingMap& pings, const ProbeMap& probes,
                              const std::optional<QString>& exclude) {
    if (nodes.isEmpty())
        return std::nullopt;

    std::vector<RegionBest> best; // in the order regions first got a node
    std::unordered_map<std::string, size_t, TextHash, std::equal_to<>> slot;
    std::string region;
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        const QJsonObject& node = nodes[i];
        const QString endpoint = reply::textOf(node.value(kEndpoint));
        const std::optional<double> score = scoreWith(node, endpoint, pings, probes);
        if (!score)
            continue;
        regionInto(endpoint, region);
        const auto it = slot.find(region);
        const bool first = it == slot.end();
        if (!first && !(*score > best[it->second].score))
            continue; // not better than its region's best: excluded or not, it changes nothing
        // (asked only here: the id is read as text, a look-up and a copy per node otherwise)
        if (isExcluded(node, exclude))
            continue;
        if (first) {
            slot.emplace(region, best.size());
            best.push_back({i, *score});
        } else {
            best[it->second] = {i, *score};
        }
    }
    if (best.empty())
        return unmeasuredChoice(nodes, exclude);

    for (const std::string_view preferred : {kPreferredFirst, kPreferredThen}) {
        const auto it = slot.find(preferred);
        if (it != slot.end() && loadOf(nodes[best[it->second].node]) < kCrowded)
            return idOf(nodes[best[it->second].node]);
    }

    const RegionBest* chosen = nullptr;
    double chosenLoad = 2;
    double chosenScore = -1;
    for (const RegionBest& candidate : best) {
        const double load = loadOf(nodes[candidate.node]);
        if (!chosen || load < chosenLoad - kLoadTolerance - kLoadSlack ||
            (std::fabs(load - chosenLoad) <= kLoadTolerance + kLoadSlack && candidate.score > chosenScore)) {
            chosen = &candidate;
            chosenLoad = load;
            chosenScore = candidate.score;
        }
    }
    return idOf(nodes[chosen->node]);
}

// The frame asks at every redraw with the same containers; reading thousands of JSON records
// each time would cost milliseconds. The last inputs are kept (sharing their data), so any change
// to them detaches the caller's copy and the next call computes afresh.
struct LastChoice {
    QList<QJsonObject> nodes;
    PingMap pings;
    ProbeMap probes;
    std::optional<QString> exclude;
    std::optional<QString> chosen;
    bool valid = false;

    bool matches(const QList<QJsonObject>& n, const PingMap& p, const ProbeMap& r,
                 const std::optional<QString>& e) const {
        return valid && nodes.isSharedWith(n) && pings.isSharedWith(p) && probes.isSharedWith(r) &&
               exclude == e;
    }
};
} // namespace

std::optional<QString> fastestNode(const QList<QJsonObject>& nodes, const PingMap& pings,
                                   const ProbeMap& probes, const std::optional<QString>& exclude) {
    thread_local LastChoice last;
    if (!last.matches(nodes, pings, probes, exclude))
        last = {nodes, pings, probes, exclude, choose(nodes, pings, probes, exclude), true};
    return last.chosen;
}

} // namespace kes
