#pragma once
// Where the components live and where the tunnel configuration goes.
#include "host/platform/platform.h"

#include <string>
#include <string_view>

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
// Full path of the component, the component folder first, then beside the program; "" if none.
std::string findComponent(Platform& p, std::string_view name);
std::string findWireGuard(Platform& p);
std::string findSingbox(Platform& p);
bool canWriteIn(Platform& p, const std::string& directory);
// The shared data folder when it is usable, otherwise the component folder.
std::string tunnelConfPath(Platform& p);

} // namespace kes::host
