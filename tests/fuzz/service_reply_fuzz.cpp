// libFuzzer target for the readers of the service's replies. The input is a reply body: it is
// folded into an object (or refused), then read as every reply the client reads (the node list
// and the automatic choice over it, a connect reply with its "fallback", the version reply, the
// plans) and as an exit-address echo. Each reader gives an answer within its promises.
#include "app/services/net/reply.h"
#include "app/services/updates/update_check.h"
#include "app/services/updates/update_version.h"
#include "app/shell/fastest_node.h"
#include "app/shell/proxy_config.h"
#include "fuzz_check.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {
const QString kCurrent = QStringLiteral("1.2.31");

void readNodes(const QJsonObject& reply) {
    QList<QJsonObject> nodes;
    for (const QJsonValue& v : reply.value(QLatin1String("nodes")).toArray())
        if (v.isObject())
            nodes << v.toObject();
    QStringList hosts;
    QStringList probes;
    for (const QJsonObject& node : nodes) {
        hosts << kes::reply::textOf(node.value(QLatin1String("endpoint")));
        probes << kes::reply::textOf(node.value(QLatin1String("probe")));
        (void)kes::regionOf(hosts.last());
    }
    // Every other line answers, with made-up times.
    kes::PingMap pings;
    for (qsizetype i = 0; i < hosts.size(); ++i)
        pings.insert(hosts[i], i % 2 ? std::nullopt : std::optional<double>(1.0 + double(i % 7) * 10));
    kes::ProbeMap probeMap;
    for (qsizetype i = 0; i < probes.size(); ++i)
        probeMap.insert(probes[i],
                        i % 3 ? std::nullopt : std::optional(kes::ProbeStat{double(i % 50), int(i)}));
    for (const QJsonObject& node : nodes) {
        const double load = kes::loadOf(node);
        KES_FUZZ_REQUIRE(load >= 0.0 && load <= 1.0);
        if (const auto score = kes::scoreOf(node, pings, probeMap))
            KES_FUZZ_REQUIRE(*score >= 0.0 && *score <= 1.0);
    }
    if (const auto id = kes::fastestNode(nodes, pings, probeMap)) {
        bool named = false;
        for (const QJsonObject& node : nodes)
            named = named || kes::reply::textOf(node.value(QLatin1String("id"))) == *id;
        KES_FUZZ_REQUIRE(named);
        // The excluded line comes back only when no other line has an id.
        bool another = false;
        for (const QJsonObject& node : nodes) {
            const QString nodeId = kes::reply::textOf(node.value(QLatin1String("id")));
            another = another || (!nodeId.isEmpty() && nodeId != *id);
        }
        const auto other = kes::fastestNode(nodes, pings, probeMap, id);
        KES_FUZZ_REQUIRE(!another || !other || *other != *id);
    }
}

void readConnectReply(const QJsonObject& reply) {
    (void)kes::reply::isOk(reply);
    (void)kes::reply::textOf(reply.value(QLatin1String("error")));
    (void)kes::reply::textOf(reply.value(QLatin1String("mode")));
    (void)kes::reply::textOf(reply.value(QLatin1String("conf")));
    const QJsonValue fallback = reply.value(QLatin1String("fallback"));
    if (fallback.isUndefined() || fallback.isNull())
        return;
    try {
        const QByteArray config = kes::proxyConfigFromFallback(fallback);
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(config, &error);
        KES_FUZZ_REQUIRE(error.error == QJsonParseError::NoError && doc.isObject());
    } catch (const kes::FallbackError&) {
    }
}

void readVersionReply(const QJsonObject& reply) {
    for (const bool installed : {false, true}) {
        const auto update = kes::update::offeredUpdate(reply, installed, kCurrent);
        if (!update)
            continue;
        KES_FUZZ_REQUIRE(kes::update::isSafeVersionName(update->version));
        KES_FUZZ_REQUIRE(kes::update::isNewer(update->version, kCurrent));
        KES_FUZZ_REQUIRE(QUrl(update->url).scheme() == QLatin1String("https"));
        KES_FUZZ_REQUIRE(update->size >= 0);
        KES_FUZZ_REQUIRE(!installed || !update->portable);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray body(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    for (const bool jsonIp : {false, true})
        if (const auto address = kes::reply::echoedAddress(body, jsonIp))
            KES_FUZZ_REQUIRE(!address->isEmpty());

    const auto reply = kes::reply::objectOf(body);
    if (!reply)
        return 0;
    readNodes(*reply);
    readConnectReply(*reply);
    readVersionReply(*reply);
    if (const auto plans = kes::reply::plansOf(*reply))
        for (const QJsonValue& plan : *plans)
            KES_FUZZ_REQUIRE(plan.isObject());
    return 0;
}
