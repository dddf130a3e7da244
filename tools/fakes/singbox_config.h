#pragma once
// What the fake sing-box takes from its JSON configuration: the first HTTP-capable inbound
// and the outbound that "route"."final" names (else the first one).
#include <optional>
#include <string>

namespace kes::fakes {

struct ProxyConfig {
    std::string listen; // an IPv4 or IPv6 literal
    int listenPort = 0;
    bool socks = false;       // a "mixed" inbound also speaks SOCKS5
    std::string outboundType; // "direct" or "block"
    std::string bindAddress;  // direct: "inet4_bind_address", may be empty
};

struct ConfigRead {
    std::optional<ProxyConfig> config;
    std::string error;
};

ConfigRead readSingboxConfig(const std::string& jsonText);

} // namespace kes::fakes
