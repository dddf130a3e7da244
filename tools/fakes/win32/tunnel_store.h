#pragma once
// What the fake wireguard.exe keeps of an installed tunnel, as the real program keeps its own
// copy of the configuration: "<ProgramData>\KestrelFakes\WireGuard\<tunnel>.conf" (folder for
// SYSTEM and the Administrators only), and the messages of the service and of the hidden
// install and uninstall runs in "wireguard.log" beside it, since none of them has a console.
#include <optional>
#include <string>

namespace kes::fakes {

std::wstring tunnelServiceName(const std::string& tunnel); // "WireGuardTunnel$<tunnel>"

bool storeTunnelConf(const std::string& tunnel, const std::string& text);
std::optional<std::string> readStoredTunnelConf(const std::string& tunnel);
void removeStoredTunnelConf(const std::string& tunnel);
void logLine(const std::string& line);

} // namespace kes::fakes
