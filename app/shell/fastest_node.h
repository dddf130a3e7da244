#pragma once
// The automatic line choice: the best-scoring node of each region (the endpoint's first label's
// leading letters), Hong Kong and then the United States while not crowded, else the least
// loaded region, the better score breaking near-ties. Pure; runs at every redraw.
#include "app/services/probe_stat.h"
#include "app/shell/line_measures.h"
#include "app/shell/node_list.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace kes {

// The chosen node's "id" as text; nothing for an empty list or a chosen node without an id.
// `measures` are those made for `nodes` (LineMeasures::madeFrom); the choice reads no text.
std::optional<QString> fastestNode(const NodeList& nodes, const LineMeasures& measures,
                                   const std::optional<QString>& exclude = std::nullopt);
// The same from the text-keyed maps, made into measures of the list first.
std::optional<QString> fastestNode(const NodeList& nodes, const PingMap& pings, const ProbeMap& probes,
                                   const std::optional<QString>& exclude = std::nullopt);
// The same over service objects, read for this one call.
std::optional<QString> fastestNode(const QList<QJsonObject>& nodes, const PingMap& pings,
                                   const ProbeMap& probes,
                                   const std::optional<QString>& exclude = std::nullopt);

// "load" limited to 0.0..1.0; 0.0 when absent or not a number.
double loadOf(const QJsonObject& node);

// Score 0..1 from the probe, else 0.15..0.6 from the ping, else nothing (not a candidate).
std::optional<double> scoreOf(const NodeRecord& node, const LineMeasures& measures);
std::optional<double> scoreOf(const NodeRecord& node, const PingMap& pings, const ProbeMap& probes);
std::optional<double> scoreOf(const QJsonObject& node, const PingMap& pings, const ProbeMap& probes);

// "hk" for "HK3.example.net" or "hk-2", "us" for "us-west", "other" for an address.
QString regionOf(const QString& endpoint);

} // namespace kes
