#pragma once
// The expected SHA-256 digests of the two components, fixed at build time (generated source):
// the cache variables, or in a Linux dev build the padded fakes that the devservice serves.
namespace kes::settings::built {
extern const char* const kWireguardSha256;
extern const char* const kSingboxSha256;
} // namespace kes::settings::built
