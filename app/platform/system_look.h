#pragma once
// The system's own light or dark setting for programs: Windows' "AppsUseLightTheme" (changes
// announced as "ImmersiveColorSet"), or the desktop portal's "color-scheme" on Linux.
#include <QObject>
#include <optional>

namespace kes::platform {

// true: dark; false: light; nullopt: the system has no such setting, or it cannot be read.
std::optional<bool> systemPrefersDark();

// From now on `changed` runs on `context`'s thread whenever the setting may have changed.
void watchSystemLook(QObject* context, void (*changed)());

} // namespace kes::platform
