#include "app/widgets/flag_badge_kind.h"

namespace kes {

FlagKind flagKindOf(const QString& lineId) {
    const QString id = lineId.toLower();
    if (id.startsWith(QLatin1String("hk")))
        return FlagKind::HongKong;
    if (id.startsWith(QLatin1String("us")))
        return FlagKind::UnitedStates;
    if (id.startsWith(QLatin1String("jp")))
        return FlagKind::Japan;
    return FlagKind::Globe;
}

} // namespace kes
