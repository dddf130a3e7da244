#pragma once
// Echo time of a line's endpoint, measured with the system's ping program. Never fails: every
// failure (bad endpoint, no program, time-out, no reply) yields nothing.
#include "app/services/probe_stat.h"
#include "app/services/process_runner.h"

#include <QCoroTask>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace kes {

class Ping {
  public:
    // Mean echo time in ms (at least 1.0), or nothing.
    static QCoro::Task<std::optional<double>> once(QString host);
    static QCoro::Task<std::optional<double>> once(QString host, ProcessRunner runner);

    // Every distinct host, at most kAtOnce ping processes at a time, each host's result under
    // its own name. Thousands at once starve each other (the runs outlast their time limit) and
    // good lines come back unreachable: 3,000 loopback lines at once, 91 % of them here. With 64
    // none was, a list of up to 64 lines still ends within one run's limit, and each 64 more add
    // one run (about 2 s): 500 lines take about 16 s, 3,000 about 96 s ("kes_bench pings").
    static constexpr int kAtOnce = 64;
    static QCoro::Task<PingMap> many(QStringList hosts);
    static QCoro::Task<PingMap> many(QStringList hosts, ProcessRunner runner, int atOnce = kAtOnce);
    // The same for distinct hosts, each result at its host's place; `answered` (when given) is
    // told each host's index and result as soon as that is in.
    static QCoro::Task<std::vector<std::optional<double>>>
    each(QStringList hosts, ProcessRunner runner, int atOnce = kAtOnce,
         std::function<void(qsizetype, std::optional<double>)> answered = {});
};

} // namespace kes
