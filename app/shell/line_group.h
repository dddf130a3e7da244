#pragma once
// The region group a line is listed under on the lines page: its "region" when it has one,
// else a name from the beginning of its id (letter case as written: "HK-1" is not Hong Kong).
#include <QString>

namespace kes {

QString groupOf(const QString& region, const QString& id);

} // namespace kes
