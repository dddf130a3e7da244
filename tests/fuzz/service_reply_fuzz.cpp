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
    const kes::NodeList nodes = kes::NodeList::fromReply(reply);
    qsizetype objects = 0;
    for (const QJsonValue& v : reply.value(QLatin1String("nodes")).toArray())
        objects += v.isObject();
    KES_FUZZ_REQUIRE(nodes.size() == objects && nodes.json().size() == objects);
    // Every other line answers, with made-up times.
    kes::PingMap pings;
    kes::ProbeMap probes;
    for (qsizetype i = 0; i < nodes.size(); ++i) {
        const kes::NodeRecord& node = nodes[i];
        KES_FUZZ_REQUIRE(node.load >= 0.0 && node.load <= 1.0);
        KES_FUZZ_REQUIRE(node.choiceRegion >= 0 && node.choiceRegion < nodes.choiceRegions().size());
        KES_FUZZ_REQUIRE(node.endpointId >= 0 && node.endpointId < nodes.endpoints().size());
        KES_FUZZ_REQUIRE(node.probeId < nodes.probeUrls().size() && (node.probeId >= 0) == !node.probe.isEmpty());
        KES_FUZZ_REQUIRE(node == [&] {
            kes::NodeRecord alone = kes::nodeRecordOf(nodes.json()[i]);
            // the list's own numbering, which a record read alone cannot know
            alone.choiceRegion = node.choiceRegion;
            alone.endpointId = node.endpointId;
            alone.probeId = node.probeId;
            return alone;
        }());
        (void)kes::regionOf(node.endpoint);
        pings.insert(node.endpoint, i % 2 ? std::nullopt : std::optional<double>(1.0 + double(i % 7) * 10));
        if (!node.probe.isEmpty())
            probes.insert(node.probe,
                          i % 3 ? std::nullopt : std::optional(kes::ProbeStat{double(i % 50), int(i)}));
    }
    for (const kes::NodeRecord& node : nodes)
        if (const auto score = kes::scoreOf(node, pings, probes))
            KES_FUZZ_REQUIRE(*score >= 0.0 && *score <= 1.0);
    const auto id = kes::fastestNode(nodes, pings, probes);
    // the same choice over the service's objects
    KES_FUZZ_REQUIRE(id == kes::fastestNode(nodes.json(), pings, probes));
    if (id) {
        bool named = false;
        bool another = false;
        for (const kes::NodeRecord& node : nodes) {
            named = named || node.id == *id;
            another = another || (!node.id.isEmpty() && node.id != *id);
        }
        KES_FUZZ_REQUIRE(named);
        // The excluded line comes back only when no other line has an id.
        const auto other = kes::fastestNode(nodes, pings, probes, id);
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
