#pragma once
// How the handler reads its arguments (keys in channel/vpn_contract.h): a configuration text,
// bare or in a map under the configuration key, and a port in a map, default 10810.
#include "channel/value.h"

#include <cstdint>
#include <string>

namespace kes::host {

inline constexpr std::int32_t kDefaultProxyPort = 10810;

// The empty text when the argument holds no usable configuration.
std::string configurationText(const Value& args);
std::int32_t proxyPort(const Value& args);

} // namespace kes::host
