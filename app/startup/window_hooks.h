#pragma once
// What a build attaches to the library's window before the host shows it, chosen in CMake:
// nothing in a release build (no_window_hooks.cpp); test-hook builds attach the test driver
// (test_driver/window_hooks.cpp) when the environment asks for it.
class QQuickWindow;

namespace kes {

void attachWindowHooks(QQuickWindow* window);

} // namespace kes
