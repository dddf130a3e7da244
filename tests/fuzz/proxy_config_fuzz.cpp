// libFuzzer target for the sing-box configuration builder: any JSON value as the "fallback"
// description gives a configuration that is valid JSON, whose proxy outbound is the
// description's first with our tag and resolver, or a clean refusal.
#include "app/shell/proxy_config.h"
#include "fuzz_check.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray text(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // A document holds an object or a list; a bare value comes wrapped in a list of one.
    const QJsonDocument doc = QJsonDocument::fromJson(text);
    QJsonValue description;
    if (doc.isObject())
        description = doc.object();
    else if (doc.isArray())
        description = doc.array().size() == 1 ? doc.array().first() : QJsonValue(doc.array());
    else
        return 0;

    QByteArray config;
    try {
        config = kes::proxyConfigFromFallback(description);
    } catch (const kes::FallbackError&) {
        return 0;
    }
    QJsonParseError error{};
    const QJsonDocument out = QJsonDocument::fromJson(config, &error);
    KES_FUZZ_REQUIRE(error.error == QJsonParseError::NoError && out.isObject());
    const QJsonArray outbounds = out.object().value(QLatin1String("outbounds")).toArray();
    KES_FUZZ_REQUIRE(outbounds.size() == 2);
    QJsonObject proxy = outbounds.first().toObject();
    KES_FUZZ_REQUIRE(proxy.value(QLatin1String("tag")) == QLatin1String("proxy"));
    KES_FUZZ_REQUIRE(proxy.value(QLatin1String("domain_resolver")) == QLatin1String("dns-local"));
    // Everything else of the service's outbound is carried over as it was.
    QJsonObject source =
        description.toObject().value(QLatin1String("outbounds")).toArray().first().toObject();
    source.insert(QLatin1String("tag"), QLatin1String("proxy"));
    source.insert(QLatin1String("domain_resolver"), QLatin1String("dns-local"));
    KES_FUZZ_REQUIRE(proxy == source);
    return 0;
}
