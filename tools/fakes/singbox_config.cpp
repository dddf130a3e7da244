#include "singbox_config.h"

#include "json_reader.h"
#include "net.h"

#include <set>

namespace kes::fakes {

namespace {
ConfigRead fail(const std::string& why) {
    return {std::nullopt, why};
}

const Json& objectOr(const Json& v) {
    static const Json empty{Json::Type::Object};
    return v.isObject() ? v : empty;
}
} // namespace

ConfigRead readSingboxConfig(const std::string& jsonText) {
    JsonRead doc = readJson(jsonText);
    if (!doc.value)
        return fail("decode config: " + doc.error);
    if (!doc.value->isObject())
        return fail("decode config: not a JSON object");
    const Json& root = *doc.value;

    // Inbounds: every type must be known; the first mixed/http one is served.
    static const std::set<std::string> knownInbounds = {"mixed", "http", "socks", "tun", "direct"};
    std::optional<ProxyConfig> cfg;
    for (const Json& v : root.itemsOf("inbounds")) {
        const Json& in = objectOr(v);
        std::string type = in.textOf("type");
        if (!knownInbounds.count(type))
            return fail("unknown inbound type: " + type);
        if (cfg || (type != "mixed" && type != "http"))
            continue;
        std::string listen = in.textOf("listen");
        const Json* port = in.member("listen_port");
        if (!net::isIpLiteral(listen))
            return fail("inbound " + type + ": listen must be an IP address");
        if (!port || port->type != Json::Type::Number || port->number < 1 || port->number > 65535 ||
            port->number != static_cast<int>(port->number))
            return fail("inbound " + type + ": invalid listen_port");
        cfg = ProxyConfig{listen, static_cast<int>(port->number), type == "mixed", {}, {}};
    }
    if (!cfg)
        return fail("no mixed or http inbound");

    static const std::set<std::string> knownOutbounds = {"direct", "block"};
    const std::vector<Json>& outbounds = root.itemsOf("outbounds");
    if (outbounds.empty())
        return fail("no outbound");
    const Json* route = root.member("route");
    std::string final = route ? route->textOf("final") : std::string();
    const Json* chosen = nullptr;
    for (const Json& v : outbounds) {
        const Json& out = objectOr(v);
        std::string type = out.textOf("type");
        if (!knownOutbounds.count(type))
            return fail("unknown outbound type: " + type);
        std::string tag = out.member("tag") ? out.textOf("tag") : type;
        if (!chosen && (final.empty() || tag == final))
            chosen = &out;
    }
    if (!chosen)
        return fail("route.final names no outbound: " + final);
    cfg->outboundType = chosen->textOf("type");
    std::string bind = chosen->textOf("inet4_bind_address");
    if (!bind.empty()) {
        if (!net::isIpLiteral(bind, true))
            return fail("outbound: invalid inet4_bind_address " + bind);
        cfg->bindAddress = bind;
    }
    return {cfg, {}};
}

} // namespace kes::fakes
