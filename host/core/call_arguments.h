#pragma once
// How the handler reads its arguments (keys in channel/vpn_contract.h): a configuration text,
// bare or in a map under the configuration key, and a port in a map, default 10810.
#include "channel/value.h"

#include <cstdint>
#include <string>

namespace kes::host {

inline constexpr std::int32_t kDefaultProxyPort = 10810;
// No tunnel or proxy configuration comes near this; a bigger text is refused, not written out.
inline constexpr std::size_t kMaxConfigurationBytes = 1024 * 1024;

// The empty text when the argument holds no usable configuration (none, or one too big).
std::string configurationText(const Value& args);
std::int32_t proxyPort(const Value& args);

} // namespace kes::host
