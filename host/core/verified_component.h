#pragma once
// The only component files the host starts: the exact builds it expects. The folders where the
// library puts them are writable by any program the user runs, so a program from there is never
// started as it is found: the host copies a genuine one into its protected folder (SYSTEM and
// Administrators only) and starts that copy; a host that cannot use that folder holds the
// user's file unchanged from its check to its start, or starts nothing.
#include "host/platform/platform.h"

#include <memory>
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

// A genuine component to start, and what keeps it genuine until the start: nothing for the
// host's protected copy, a hold on the user's file otherwise. Start it while this lives.
struct VerifiedProgram {
    std::string path; // "" when there is none, answered as missing
    std::unique_ptr<HeldFile> hold;
    bool found() const { return !path.empty(); }
};

// The genuine component `name`: the protected copy when it still matches the expected digest;
// otherwise a fresh one, copied from the first of `candidates` whose bytes match as they are
// copied. A host without administrator rights cannot use the protected folder: it takes the
// first candidate that matches while held unchanged; where no file can be held (the stand-in),
// and for an elevated host whose protected folder is blocked, there is none.
VerifiedProgram verifiedComponent(Platform& p, std::string_view name,
                                  const std::vector<std::string>& candidates);

VerifiedProgram findComponent(Platform& p, std::string_view name);
VerifiedProgram findWireGuard(Platform& p);
VerifiedProgram findSingbox(Platform& p);

// Every path the host may have started component `name` from: its protected copy, and, for a
// host without administrator rights (which starts the user's own file, held), the user's.
std::vector<std::string> componentStartPaths(Platform& p, std::string_view name);

} // namespace kes::host
