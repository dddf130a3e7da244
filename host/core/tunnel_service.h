#pragma once
// The WireGuard tunnel service "WireGuardTunnel$kestrel": installed through wireguard.exe,
// observed, stopped and removed through the service manager (a host that may not do that has
// wireguard.exe remove it, which asks the user).
#include "host/core/elevated_run.h"

#include <optional>
#include <string>
#include <string_view>

namespace kes::host {

inline constexpr std::string_view kTunnelName = "kestrel";
inline constexpr std::string_view kTunnelServiceName = "WireGuardTunnel$kestrel";

bool tunnelServiceInstalled(Platform& p);
bool tunnelServiceRunning(Platform& p);
RunOutcome runWireGuard(Platform& p, const std::vector<std::string>& args);

// Every line feed not preceded by a carriage return gets one.
std::string normaliseLineEndings(std::string_view text);
// The written file's path (in the protected folder only: it holds the tunnel's private key and
// the elevated install reads it); nullopt when it cannot be written there.
std::optional<std::string> writeTunnelConf(Platform& p, std::string_view text);

void removeTunnelService(Platform& p); // uninstall, wait until gone (6 s)
void stopTunnelService(Platform& p);   // uninstall, wait until not running (8 s)
RunOutcome installTunnelService(Platform& p, const std::string& confPath); // on Ok, wait to run (10 s)

} // namespace kes::host
