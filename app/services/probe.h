#pragma once
// Throughput and first-byte time of a line, from a GET of its probe resource. Never fails:
// every failure yields nothing. The body is counted and discarded.
#include "app/services/probe_stat.h"

#include <QCoroTask>
#include <QStringList>
#include <optional>
#include <vector>

namespace kes {

class Probe {
  public:
    static constexpr qint64 kMinimumBytes = 32768;

    static QCoro::Task<std::optional<ProbeStat>> once(QString url);

    // One after another; a URL whose turn comes after the budget is not probed and yields
    // nothing (a probe already running finishes).
    static QCoro::Task<ProbeMap> many(QStringList urls);
    // The same for distinct URLs, each result at its URL's place.
    static QCoro::Task<std::vector<std::optional<ProbeStat>>> each(QStringList urls);

    // The figures of a finished download: throughput in Mbit/s with one decimal, latency the
    // first-byte time or, when that is 0, the whole time. Nothing below kMinimumBytes or at 0 ms.
    static std::optional<ProbeStat> statOf(qint64 bytes, qint64 firstByteMs, qint64 totalMs);
};

} // namespace kes
