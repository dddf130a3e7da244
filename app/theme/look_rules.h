#pragma once
// Which look the client draws: the user's choice of appearance, and for "system" the system's
// own light or dark setting. Pure.
#include <QString>
#include <optional>

namespace kes {

enum class Appearance { Light, Dark, System };

// "light", "dark" or "system" (the stored texts); anything else is the default, light.
Appearance appearanceNamed(const QString& name);
QString appearanceName(Appearance appearance);

// Dark for "dark", and for "system" when the system says dark; a system that says nothing (no
// such setting, or it cannot be read) is light.
bool darkLook(Appearance appearance, std::optional<bool> systemDark);

} // namespace kes
