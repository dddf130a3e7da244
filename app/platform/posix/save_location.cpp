#include "app/platform/save_location.h"

#include <QDir>
#include <QStandardPaths>

namespace kes::platform {

std::optional<QString> askSystemSaveLocation(const QString& suggested, const QString&) {
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (dir.isEmpty() || !QDir().mkpath(dir))
        return std::nullopt;
    return QDir(dir).filePath(suggested);
}

} // namespace kes::platform
