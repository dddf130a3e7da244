#pragma once
// How the handler reads its arguments (keys in channel/vpn_contract.h): a configuration text,
// bare or in a map under the configuration key, and a port in a map, default 10810.
#include "channel/value.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kes::host {

inline constexpr std::int32_t kDefaultProxyPort = 10810;
inline constexpr std::int64_t kMinPort = 1;
inline constexpr std::int64_t kMaxPort = 65535;
// No tunnel or proxy configuration comes near this; a bigger text is refused, not written out.
inline constexpr std::size_t kMaxConfigurationBytes = 1024 * 1024;

// The empty text when the argument holds no usable configuration (none, or one too big).
std::string configurationText(const Value& args);
// The port under the port key when it is an integer (32 or 64 bits, taken as it is), nullopt
// when that integer is no TCP port (outside 1 to 65535); the default when there is no integer.
std::optional<std::int32_t> proxyPort(const Value& args);

} // namespace kes::host
