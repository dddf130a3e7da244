#pragma once
// The entry point of the `app` shared library, looked up by name by the host after loading it:
//
//   extern "C" QQuickWindow* kes_app_main(kes::BinaryMessenger* messenger, int argc,
//                                         const char* const* argv, const char** failure);
//
// Called once, on the UI thread, after the host has made its QGuiApplication and before it runs
// the event loop. `messenger` is the host's and outlives the library's use of it; the library
// binds its end of the host's channel to it. `argv` holds `argc` UTF-8 texts (the host's arguments
// without its own switch), each valid only during the call.
// It makes the QML engine and loads the root "qrc:/Kestrel/Main.qml" (which picks its first
// route from the stored token). It answers the root window, not yet shown (the host
// gives it title, place and size and shows it), or nullptr with `*failure` pointing at the
// reason (UTF-8, valid until the next call). The engine lives until the application quits. It
// never blocks and starts no network request.
#include <QtGlobal>

class QQuickWindow;

namespace kes {
class BinaryMessenger;
}

extern "C" Q_DECL_EXPORT QQuickWindow* kes_app_main(kes::BinaryMessenger* messenger, int argc,
                                                    const char* const* argv, const char** failure);
