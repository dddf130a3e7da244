#include "host/core/call_arguments.h"

#include "channel/vpn_contract.h"

namespace kes::host {

std::string configurationText(const Value& args) {
    const std::string* text = args.asText();
    if (!text)
        if (const Value* conf = args.find(vpn::key::kConf))
            text = conf->asText();
    if (!text || text->size() > kMaxConfigurationBytes)
        return {};
    return *text;
}

std::int32_t proxyPort(const Value& args) {
    const Value* port = args.find(vpn::key::kPort);
    if (!port)
        return kDefaultProxyPort;
    if (const std::int32_t* p = port->asInt32())
        return *p;
    if (const std::int64_t* p = port->asInt64()) // the low 32 bits, as a signed number
        return static_cast<std::int32_t>(
            static_cast<std::uint32_t>(static_cast<std::uint64_t>(*p) & 0xffffffffu));
    return kDefaultProxyPort;
}

} // namespace kes::host
