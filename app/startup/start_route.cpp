#include "app/startup/start_route.h"

#include "app/services/store.h"
#include "app/startup/initial_route.h"

namespace kes {

StartRoute::StartRoute(QObject* parent) : QObject(parent), route_(initialRoute(Store::token())) {}

} // namespace kes
