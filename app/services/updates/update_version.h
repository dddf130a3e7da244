#pragma once
// Version texts of the update check: comparison and the names we accept.
#include <QString>

namespace kes::update {

// True when `version` is newer than `current`: both split at ".", "+" and "-", each piece read
// as a decimal integer (0 when it is not one), compared position by position, missing ones 0.
bool isNewer(const QString& version, const QString& current);

// The version becomes part of a file name: only letters, digits, ".", "+" and "-" are taken,
// so a hostile answer cannot name a file outside the temporary folder.
bool isSafeVersionName(const QString& version);

} // namespace kes::update
