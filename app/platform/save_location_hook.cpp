#include "app/platform/save_location.h"

#include <QDir>

namespace kes::platform {

// The platform's own question, in save_location.cpp of its folder.
std::optional<QString> askSystemSaveLocation(const QString& suggested, const QString& extension);

std::optional<QString> askSaveLocation(const QString& suggested, const QString& extension) {
#ifdef KES_TEST_HOOKS
    if (const QString dir = qEnvironmentVariable("KES_SAVE_DIR"); !dir.isEmpty())
        return QDir(dir).filePath(suggested);
#endif
    return askSystemSaveLocation(suggested, extension);
}

} // namespace kes::platform
