#pragma once
// Where the user wants a file saved: the system's save dialog on Windows, offered `suggested`
// (a file name) and a filter of `extension` ("zip"); nothing when it is cancelled. The stand-in
// has no dialog: it takes the suggested name in the user's download folder. Test builds take
// the folder KES_SAVE_DIR names instead of asking anyone.
#include <QString>
#include <optional>

namespace kes::platform {

std::optional<QString> askSaveLocation(const QString& suggested, const QString& extension);

} // namespace kes::platform
