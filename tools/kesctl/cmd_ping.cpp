#include "tools/kesctl/command.h"
#include "tools/kesctl/output.h"

#include "app/services/api.h"
#include "app/services/net/reply.h"
#include "app/shell/fastest_node.h"
#include "app/shell/line_measurement.h"

#include <QElapsedTimer>
#include <QJsonArray>

namespace kesctl {

namespace {
QJsonValue orNull(const std::optional<double>& v) {
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

// One line per node: what was measured and how the automatic choice sees it.
QJsonObject lineOf(const QJsonObject& node, const kes::LineMeasurement& m) {
    const QString endpoint = kes::reply::textOf(node.value(QLatin1String("endpoint")));
    const QString probe = kes::reply::textOf(node.value(QLatin1String("probe")));
    QJsonObject line{{QStringLiteral("id"), kes::reply::textOf(node.value(QLatin1String("id")))},
                     {QStringLiteral("name"), kes::reply::textOf(node.value(QLatin1String("name")))},
                     {QStringLiteral("endpoint"), endpoint},
                     // the region as `nodes` shows it, and the group the automatic choice puts it in
                     {QStringLiteral("region"), kes::reply::textOf(node.value(QLatin1String("region")))},
                     {QStringLiteral("choice_region"), kes::regionOf(endpoint)},
                     {QStringLiteral("load"), kes::loadOf(node)},
                     {QStringLiteral("ping_ms"), orNull(m.pings.value(endpoint))},
                     {QStringLiteral("score"), orNull(kes::scoreOf(node, m.pings, m.probes))}};
    if (!probe.isEmpty()) {
        const std::optional<kes::ProbeStat> stat = m.probes.value(probe);
        line.insert(QStringLiteral("probe"), probe);
        line.insert(QStringLiteral("mbps"), stat ? QJsonValue(stat->mbps) : QJsonValue(QJsonValue::Null));
        line.insert(QStringLiteral("latency_ms"),
                    stat ? QJsonValue(stat->latencyMs) : QJsonValue(QJsonValue::Null));
    }
    return line;
}

QCoro::Task<int> run(Context& context) {
    const QString cmd = QStringLiteral("ping");
    std::optional<QString> exclude;
    if (const qsizetype at = context.args.indexOf(QStringLiteral("--exclude")); at >= 0)
        exclude = context.args.value(at + 1);
    const QJsonObject reply = co_await kes::Api::nodesReply();
    if (!kes::reply::isOk(reply)) {
        printReplyFailure(cmd, reply);
        co_return kFailed;
    }
    QList<QJsonObject> nodes;
    for (const QJsonValue& v : reply.value(QLatin1String("nodes")).toArray())
        if (v.isObject())
            nodes.append(v.toObject());

    QElapsedTimer clock;
    clock.start();
    const kes::LineMeasurement m = co_await kes::measureLines(nodes);
    const qint64 elapsed = clock.elapsed();
    for (const QJsonObject& node : nodes)
        printLine(cmd, lineOf(node, m));
    const std::optional<QString> chosen = kes::fastestNode(nodes, m.pings, m.probes, exclude);
    printLine(cmd, QJsonObject{
                       {QStringLiteral("ok"), true},
                       {QStringLiteral("auto"), chosen ? QJsonValue(*chosen) : QJsonValue(QJsonValue::Null)},
                       {QStringLiteral("lines"), static_cast<int>(nodes.size())},
                       {QStringLiteral("elapsed_ms"), elapsed}});
    co_return kOk;
}
} // namespace

Command cmd_ping() {
    return {"ping", "[--exclude <id>]", "measure every line (ping and probe) and print the automatic choice",
            &run};
}

} // namespace kesctl
