#include "app/start_route.h"

#include "app/initial_route.h"
#include "app/services/store.h"

namespace kes {

StartRoute::StartRoute(QObject* parent) : QObject(parent), route_(initialRoute(Store::token())) {}

} // namespace kes
