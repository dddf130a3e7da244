#pragma once
// Which badge a line gets, from the beginning of its id in any letter case.
#include <QString>

namespace kes {

enum class FlagKind { HongKong, UnitedStates, Japan, Globe };

FlagKind flagKindOf(const QString& lineId);

} // namespace kes
