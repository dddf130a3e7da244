#pragma once
// The expected SHA-256 digests of the two components, fixed at build time (generated source):
// the cache variables, or in a Linux dev build the padded fakes that the devservice serves.
// The library checks its downloads against them, the host every program it starts.
#include <string>

namespace kes::settings {

namespace built {
extern const char* const kWireguardSha256;
extern const char* const kSingboxSha256;
} // namespace built

// 64 lower-case hex characters, or empty when the build has none (nothing then counts as
// genuine). Test builds take KES_WIREGUARD_SHA256 / KES_SINGBOX_SHA256 from the environment
// instead when they are set.
std::string expectedWireguardSha256();
std::string expectedSingboxSha256();

} // namespace kes::settings
