#pragma once
// One measurement of all lines: every distinct endpoint pinged (a bounded number at a time,
// Ping::kAtOnce) while every distinct probe URL is probed (one after another). The caller stores
// both maps as a whole.
#include "app/services/probe_stat.h"
#include "app/services/process_runner.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace kes {

struct LineMeasurement {
    PingMap pings;
    ProbeMap probes;
    // The same figures in the order measured: one per pingHostsOf and one per probeUrlsOf of
    // the nodes, which are a node list's endpoints() and probeUrls() (LineMeasures::inListOrder).
    std::vector<std::optional<double>> echoesInOrder;
    std::vector<std::optional<ProbeStat>> probesInOrder;
};

// The ping targets: each node's "endpoint" as text, in list order, each distinct text once.
QStringList pingHostsOf(const QList<QJsonObject>& nodes);
// The probe URLs: each node's non-empty "probe" as text, in list order, each distinct text once.
QStringList probeUrlsOf(const QList<QJsonObject>& nodes);

// The node list is read before the first suspension, so a temporary is fine.
// `echoed` (when given) is told each endpoint's echo as soon as it is in.
using EchoAnswered = std::function<void(const QString& host, std::optional<double> ms)>;
QCoro::Task<LineMeasurement> measureLines(const QList<QJsonObject>& nodes);
QCoro::Task<LineMeasurement> measureLines(const QList<QJsonObject>& nodes, ProcessRunner runner,
                                          EchoAnswered echoed = {});

} // namespace kes
