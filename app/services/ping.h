#pragma once
// Echo time of a line's endpoint, measured with the system's ping program. Never fails: every
// failure (bad endpoint, no program, time-out, no reply) yields nothing.
#include "app/services/probe_stat.h"
#include "app/services/process_runner.h"

#include <QCoroTask>
#include <QStringList>
#include <optional>
#include <vector>

namespace kes {

class Ping {
  public:
    // Mean echo time in ms (at least 1.0), or nothing.
    static QCoro::Task<std::optional<double>> once(QString host);
    static QCoro::Task<std::optional<double>> once(QString host, ProcessRunner runner);

    // All hosts at the same time, one ping process per distinct host.
    static QCoro::Task<PingMap> many(QStringList hosts);
    static QCoro::Task<PingMap> many(QStringList hosts, ProcessRunner runner);
    // The same for distinct hosts, each result at its host's place.
    static QCoro::Task<std::vector<std::optional<double>>> each(QStringList hosts, ProcessRunner runner);
};

} // namespace kes
