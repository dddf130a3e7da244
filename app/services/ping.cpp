#include "app/services/ping.h"

#include "app/platform/ping_command.h"
#include "app/services/ping_output.h"
#include "app/services/ping_target.h"
#include "app/timing.h"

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

QCoro::Task<PingMap> Ping::many(QStringList hosts, ProcessRunner runner) {
    hosts.removeDuplicates();
    const std::vector<std::optional<double>> means = co_await each(hosts, std::move(runner));
    PingMap result;
    result.reserve(hosts.size());
    for (qsizetype i = 0; i < hosts.size(); ++i)
        result.insert(hosts[i], means[static_cast<size_t>(i)]);
    co_return result;
}

QCoro::Task<std::vector<std::optional<double>>> Ping::each(QStringList hosts, ProcessRunner runner) {
    std::vector<QCoro::Task<std::optional<double>>> running;
    running.reserve(static_cast<size_t>(hosts.size()));
    for (const QString& host : hosts)
        running.push_back(once(host, runner)); // tasks start at once; collected below
    std::vector<std::optional<double>> means;
    means.reserve(running.size());
    for (auto& task : running)
        means.push_back(co_await std::move(task));
    co_return means;
}

} // namespace kes
