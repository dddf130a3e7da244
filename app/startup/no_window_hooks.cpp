#include "app/startup/window_hooks.h"

namespace kes {

void attachWindowHooks(QQuickWindow*) {}

} // namespace kes
