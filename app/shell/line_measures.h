#pragma once
// The measurements as the choice reads them: one entry per distinct endpoint and per distinct
// probe URL of one node list, at the places the list's records name (endpointId, probeId), so
// scoring a node is two array reads rather than two text look-ups. Made once per measurement
// round (or per new list) from the text-keyed maps; implicitly shared, so copies are cheap and
// a fresh set is never mistaken for an earlier one.
#include "app/services/probe_stat.h"
#include "app/shell/node_list.h"

#include <QList>
#include <optional>
#include <vector>

namespace kes {

class LineMeasures {
  public:
    LineMeasures() = default;
    // The maps' figures for the lines of `nodes`: one look-up per distinct endpoint and URL.
    LineMeasures(const NodeList& nodes, const PingMap& pings, const ProbeMap& probes);
    // From results given in the list's own order (one per endpoints(), one per probeUrls(), as a
    // measurement of exactly those yields them), without a look-up; from the maps when the
    // numbers do not match. The maps are those the results also went into.
    static LineMeasures inListOrder(const NodeList& nodes, const std::vector<std::optional<double>>& echoes,
                                    const std::vector<std::optional<ProbeStat>>& probes, const PingMap& pings,
                                    const ProbeMap& probeMap);

    // Made for these lines from these maps (the same containers: a changed copy is another).
    bool madeFrom(const NodeList& nodes, const PingMap& pings, const ProbeMap& probes) const;
    bool isSharedWith(const LineMeasures& other) const {
        return echoes_.isSharedWith(other.echoes_) && probes_.isSharedWith(other.probes_);
    }
    // Gives these measurements storage of their own, as a new round's would have.
    void detach() {
        echoes_.detach();
        probes_.detach();
    }

    // A node's mean echo time, nothing when it was not pinged or gave no echo.
    const std::optional<double>& echoOf(const NodeRecord& node) const { return at(echoes_, node.endpointId); }
    // A node's probe result, nothing when it has no probe URL, was not probed or failed.
    const std::optional<ProbeStat>& probeOf(const NodeRecord& node) const {
        return at(probes_, node.probeId);
    }

  private:
    template <typename T> static const std::optional<T>& at(const QList<std::optional<T>>& list, int id) {
        static const std::optional<T> none;
        return id >= 0 && id < list.size() ? list[id] : none;
    }

    QList<std::optional<double>> echoes_;    // by endpoint id
    QList<std::optional<ProbeStat>> probes_; // by probe id
    // What they were made from, shared, to tell whether they still belong.
    QList<NodeRecord> records_;
    PingMap pings_;
    ProbeMap probeMap_;
};

} // namespace kes
