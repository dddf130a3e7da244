#pragma once
// The title bar follows the system's app theme: dark when "AppsUseLightTheme" is 0, light when
// it is anything else, the system's default look when it cannot be read.
#include "host/platform/platform.h"

#include <optional>

namespace kes::host {

inline constexpr const char* kPersonalizeKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
inline constexpr const char* kAppsUseLightTheme = "AppsUseLightTheme";

// true: dark title bar; false: light; nullopt: leave it alone.
std::optional<bool> darkTitleBarWanted(UserRegistry& registry);

} // namespace kes::host
