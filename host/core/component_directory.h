#pragma once
// Where the components live and where the tunnel configuration goes.
#include "host/platform/platform.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kes::host {

inline constexpr std::string_view kWireGuardExe = "wireguard.exe";
inline constexpr std::string_view kSingboxExe = "sing-box.exe";
inline constexpr std::string_view kTunnelConfName = "kestrel.conf";
inline constexpr std::string_view kWriteTestName = ".wtest";

std::string joinPath(std::string_view directory, std::string_view name);

// The folder of the host program, "." when its path has no folder.
std::string exeDirectory(Platform& p);
// The per-user component folder (created, one level, on every call).
std::string componentDirectory(Platform& p);
std::string componentFile(Platform& p, std::string_view name);
// The files of that name that the library (or the user) put in place, the component folder
// first, then beside the program; a folder of that name is passed over.
std::vector<std::string> componentCandidates(Platform& p, std::string_view name);
bool canWriteIn(Platform& p, const std::string& directory);
// The host's protected folder (the shared data folder, made or taken over for SYSTEM and the
// Administrators), where its copies of the components and the configurations it hands them
// live; nullopt when it cannot be ours (a host without administrator rights may not write there).
std::optional<std::string> protectedDirectory(Platform& p);

} // namespace kes::host
