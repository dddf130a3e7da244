#include "app/theme/look_rules.h"

namespace kes {

Appearance appearanceNamed(const QString& name) {
    if (name == QLatin1String("dark"))
        return Appearance::Dark;
    if (name == QLatin1String("system"))
        return Appearance::System;
    return Appearance::Light;
}

QString appearanceName(Appearance appearance) {
    switch (appearance) {
    case Appearance::Dark:
        return QStringLiteral("dark");
    case Appearance::System:
        return QStringLiteral("system");
    case Appearance::Light:
        break;
    }
    return QStringLiteral("light");
}

bool darkLook(Appearance appearance, std::optional<bool> systemDark) {
    switch (appearance) {
    case Appearance::Dark:
        return true;
    case Appearance::System:
        return systemDark.value_or(false);
    case Appearance::Light:
        break;
    }
    return false;
}

} // namespace kes
