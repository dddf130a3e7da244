#include "app/startup/initial_route.h"

namespace kes {

QString initialRoute(const std::optional<QString>& token) {
    return token ? kHomeRoute : kLoginRoute;
}

} // namespace kes
