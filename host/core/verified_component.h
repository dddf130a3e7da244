#pragma once
// The only component files the host starts: the exact builds it expects. The folders where the
// library puts them are writable by any program the user runs, so a program from there is never
// started with the host's rights; the host copies a genuine one into its protected folder (the
// shared data folder, SYSTEM and Administrators only) and starts that copy.
#include "host/platform/platform.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kes::host {

// Nothing bigger is taken for a component (the library refuses bigger downloads too).
inline constexpr std::size_t kComponentMaxBytes = std::size_t(512) * 1024 * 1024;

// SHA-256 of the regular file `path` in lower-case hex; nullopt when it is no such file (a
// link, a folder, unreadable, too big).
std::optional<std::string> fileDigest(Platform& p, const std::string& path);

// Full path of the genuine component `name` to start, "" when there is none: the protected copy
// when it still matches the expected digest; otherwise a fresh one, copied from the first of
// `candidates` whose bytes match as they are copied. A host that cannot use the protected
// folder (not elevated) starts a candidate that matches where it is; the elevated start then
// still asks the user.
std::string verifiedComponent(Platform& p, std::string_view name, const std::vector<std::string>& candidates);

} // namespace kes::host
