#pragma once
// The per-user system proxy (Internet Settings). We only ever undo our own setting: before
// pointing it at the local proxy, the user's previous values are saved, and clearing puts
// them back. A proxy the user set up themselves is never switched off.
#include "host/platform/platform.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace kes::host {

inline constexpr std::string_view kInternetSettingsKey =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";
inline constexpr std::string_view kSavedProxyKey = "Software\\Kestrel\\SavedProxy";
inline constexpr std::string_view kProxyEnable = "ProxyEnable";
inline constexpr std::string_view kProxyServer = "ProxyServer";
inline constexpr std::string_view kProxyOverride = "ProxyOverride";
inline constexpr std::string_view kOurProxyOverride = "<local>;127.0.0.1;localhost;*.local";

std::string ourProxyServer(std::int32_t port);

// false when the settings key cannot be opened.
bool setSystemProxy(Platform& p, std::int32_t port);
// false when the settings key cannot be opened; true (and nothing changed) when the proxy
// in place is not ours.
bool clearSystemProxy(Platform& p);
// "ProxyEnable" is a DWORD other than 0.
bool systemProxyEnabled(Platform& p);
// The proxy in place is the one we set.
bool systemProxyIsOurs(Platform& p);
void announceProxyChange(Platform& p);

} // namespace kes::host
