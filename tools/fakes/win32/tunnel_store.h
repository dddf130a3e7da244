#pragma once
// What the fake wireguard.exe keeps of an installed tunnel, as the real program keeps its own
// copy of the configuration: "<ProgramData>\KestrelFakes\WireGuard\<tunnel>.conf" (folder for
// SYSTEM and the Administrators only), and the service's messages in "<tunnel>.log" beside
// it, since a service has no console.
#include <optional>
#include <string>

namespace kes::fakes {

std::wstring tunnelServiceName(const std::string& tunnel); // "WireGuardTunnel$<tunnel>"

bool storeTunnelConf(const std::string& tunnel, const std::string& text);
std::optional<std::string> readStoredTunnelConf(const std::string& tunnel);
void removeStoredTunnelConf(const std::string& tunnel);
void logTunnelLine(const std::string& tunnel, const std::string& line);

} // namespace kes::fakes
