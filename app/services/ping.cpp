#include "app/services/ping.h"

#include "app/platform/ping_command.h"
#include "app/services/ping_output.h"
#include "app/services/ping_target.h"
#include "app/timing.h"

#include <algorithm>
#include <vector>

namespace kes {

QCoro::Task<std::optional<double>> Ping::once(QString host) {
    return once(std::move(host), systemProcessRunner());
}

QCoro::Task<std::optional<double>> Ping::once(QString host, ProcessRunner runner) {
    const std::optional<QString> target = pingTarget(host);
    if (!target)
        co_return std::nullopt;
    const QString program = platform::pingProgram();
    const QStringList arguments = platform::pingArguments(*target);
    const std::optional<ProcessOutput> output =
        co_await runner(program, arguments, time::scaled(timing::kPingProcess));
    if (!output)
        co_return std::nullopt;
    // The figures, signs and unit are ASCII in every display language, so the code page is moot.
    const QString text =
        QString::fromLatin1(output->standardOutput) + u'\n' + QString::fromLatin1(output->standardError);
    co_return meanEchoMs(text);
}

QCoro::Task<PingMap> Ping::many(QStringList hosts) {
    return many(std::move(hosts), systemProcessRunner());
}

namespace {
// One of the runners of many(): takes the next host not yet taken until none is left.
QCoro::Task<> pingInTurn(const QStringList& hosts, const ProcessRunner& runner, qsizetype& next,
                         std::vector<std::optional<double>>& means,
                         const std::function<void(qsizetype, std::optional<double>)>& answered) {
    while (next < hosts.size()) {
        const qsizetype i = next++;
        means[static_cast<size_t>(i)] = co_await Ping::once(hosts[i], runner);
        if (answered)
            answered(i, means[static_cast<size_t>(i)]);
    }
}
} // namespace

QCoro::Task<PingMap> Ping::many(QStringList hosts, ProcessRunner runner, int atOnce) {
    hosts.removeDuplicates();
    const std::vector<std::optional<double>> means = co_await each(hosts, std::move(runner), atOnce);
    PingMap result;
    result.reserve(hosts.size());
    for (qsizetype i = 0; i < hosts.size(); ++i)
        result.insert(hosts[i], means[static_cast<size_t>(i)]);
    co_return result;
}

QCoro::Task<std::vector<std::optional<double>>>
Ping::each(QStringList hosts, ProcessRunner runner, int atOnce,
           std::function<void(qsizetype, std::optional<double>)> answered) {
    std::vector<std::optional<double>> means(static_cast<size_t>(hosts.size()));
    qsizetype next = 0;
    const qsizetype runners = std::min<qsizetype>(std::max(atOnce, 1), hosts.size());
    std::vector<QCoro::Task<>> running;
    running.reserve(static_cast<size_t>(runners));
    for (qsizetype r = 0; r < runners; ++r)
        running.push_back(pingInTurn(hosts, runner, next, means, answered)); // they start at once
    for (QCoro::Task<>& t : running)
        co_await std::move(t);
    co_return means;
}

} // namespace kes
