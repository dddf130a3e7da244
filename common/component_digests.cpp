#include "common/component_digests.h"

#include <cstdlib>

namespace kes::settings {

namespace {
std::string pick(const char* envName, const char* built) {
#ifdef KES_TEST_HOOKS
    if (const char* env = std::getenv(envName); env && *env)
        return env;
#else
    (void)envName;
#endif
    return built;
}
} // namespace

std::string expectedWireguardSha256() {
    return pick("KES_WIREGUARD_SHA256", built::kWireguardSha256);
}
std::string expectedSingboxSha256() {
    return pick("KES_SINGBOX_SHA256", built::kSingboxSha256);
}

} // namespace kes::settings
