#pragma once
// The entry point of the `app` shared library, looked up by the host after loading it:
//
//   extern "C" const char* kes_app_main(kes::BinaryMessenger* messenger, int argc, const char* const* argv);
//
// Called once, on the UI thread, after the host has created its Qt application object and
// before it runs the event loop. `messenger` is the host's (it outlives the library's use of it);
// the library binds its "kestrel/vpn" channel to it. `argv` holds `argc` UTF-8 texts: the host's
// entry arguments (none are defined yet), each valid only during the call.
// It reads the stored token, chooses the first route and starts the user interface there; it
// returns that route ("/login" or "/home") as static text. It never blocks and starts no
// network request.
#include <QtGlobal>

namespace kes {
class BinaryMessenger;
}

extern "C" Q_DECL_EXPORT const char* kes_app_main(kes::BinaryMessenger* messenger, int argc,
                                                  const char* const* argv);

// The name the host resolves.
inline constexpr const char* kAppEntrySymbol = "kes_app_main";
