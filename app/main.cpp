#include "app/main.h"

#include "app/initial_route.h"
#include "app/services/store.h"
#include "app/services/vpn_channel.h"

extern "C" const char* kes_app_main(kes::BinaryMessenger* messenger, int argc, const char* const* argv) {
    (void)argc;
    (void)argv;
    kes::bindVpnChannel(messenger);
    // The screens attach here; until then the choice of the first route is the whole start.
    return kes::initialRoute(kes::Store::token()) == kes::kHomeRoute ? "/home" : "/login";
}
