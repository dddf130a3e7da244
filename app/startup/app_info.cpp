#include "app/startup/app_info.h"

#include "app/build_settings.h"

namespace kes {

QString AppInfo::version() const {
    return settings::appVersion();
}

} // namespace kes
