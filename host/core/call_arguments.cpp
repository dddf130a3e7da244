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

std::optional<std::int32_t> proxyPort(const Value& args) {
    const Value* port = args.find(vpn::key::kPort);
    if (!port)
        return kDefaultProxyPort;
    std::int64_t number;
    if (const std::int32_t* p = port->asInt32())
        number = *p;
    else if (const std::int64_t* p = port->asInt64()) // as it is: 2^32 + 10810 is no 10810
        number = *p;
    else
        return kDefaultProxyPort;
    if (number < kMinPort || number > kMaxPort)
        return std::nullopt;
    return static_cast<std::int32_t>(number);
}

} // namespace kes::host
