#include "host/platform/built_digests.h"

#include "common/component_digests.h"

namespace kes::host {

// Read on every call: a test build may change its expectation through the environment.
std::string BuiltDigests::expected(std::string_view name) {
    if (name == "wireguard.exe")
        return settings::expectedWireguardSha256();
    if (name == "sing-box.exe")
        return settings::expectedSingboxSha256();
    return {};
}

} // namespace kes::host
