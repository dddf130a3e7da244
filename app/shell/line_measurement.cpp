#include "app/shell/line_measurement.h"

#include "app/services/net/reply.h"
#include "app/services/ping.h"
#include "app/services/probe.h"

#include <QSet>

namespace kes {

namespace {
QStringList distinct(const QList<QJsonObject>& nodes, QLatin1String key, bool keepEmpty) {
    QStringList out;
    QSet<QString> seen;
    for (const QJsonObject& node : nodes) {
        QString text = reply::textOf(node.value(key));
        if ((!keepEmpty && text.isEmpty()) || seen.contains(text))
            continue;
        seen.insert(text);
        out.append(std::move(text));
    }
    return out;
}
} // namespace

QStringList pingHostsOf(const QList<QJsonObject>& nodes) {
    return distinct(nodes, QLatin1String("endpoint"), true);
}

QStringList probeUrlsOf(const QList<QJsonObject>& nodes) {
    return distinct(nodes, QLatin1String("probe"), false);
}

QCoro::Task<LineMeasurement> measureLines(const QList<QJsonObject>& nodes) {
    return measureLines(nodes, systemProcessRunner());
}

QCoro::Task<LineMeasurement> measureLines(const QList<QJsonObject>& nodes, ProcessRunner runner,
                                          EchoAnswered echoed) {
    // Both started before the first suspension; `nodes` is not touched after it.
    const QStringList hosts = pingHostsOf(nodes);
    const QStringList urls = probeUrlsOf(nodes);
    std::function<void(qsizetype, std::optional<double>)> answered;
    if (echoed)
        answered = [echoed, hosts](qsizetype i, std::optional<double> ms) { echoed(hosts[i], ms); };
    auto pings = Ping::each(hosts, std::move(runner), Ping::kAtOnce, std::move(answered));
    auto probes = Probe::each(urls);
    LineMeasurement result;
    result.echoesInOrder = co_await std::move(pings);
    result.probesInOrder = co_await std::move(probes);
    result.pings.reserve(hosts.size());
    for (qsizetype i = 0; i < hosts.size(); ++i)
        result.pings.insert(hosts[i], result.echoesInOrder[static_cast<size_t>(i)]);
    result.probes.reserve(urls.size());
    for (qsizetype i = 0; i < urls.size(); ++i)
        result.probes.insert(urls[i], result.probesInOrder[static_cast<size_t>(i)]);
    co_return result;
}

} // namespace kes
