#pragma once
#include <QHash>
#include <QString>
#include <optional>

namespace kes {

// One throughput measurement of a line.
struct ProbeStat {
    double mbps = 0;   // one decimal
    int latencyMs = 0; // first body byte, or the whole probe when that was 0
    friend bool operator==(const ProbeStat&, const ProbeStat&) = default;
};

// endpoint -> mean echo time in ms (>= 1.0), or nothing when unreachable
using PingMap = QHash<QString, std::optional<double>>;
// probe URL -> result, or nothing when the probe failed or was not run
using ProbeMap = QHash<QString, std::optional<ProbeStat>>;

} // namespace kes
