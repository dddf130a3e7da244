#include "app/startup/window_hooks.h"

#include "app/test_driver/test_driver.h"

namespace kes {

void attachWindowHooks(QQuickWindow* window) {
    TestDriver::startIfAsked(window);
}

} // namespace kes
