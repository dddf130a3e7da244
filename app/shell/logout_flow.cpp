// Signing out from the frame.
#include "app/shell/shell_flows.h"

#include "app/services/api.h"
#include "app/services/store.h"
#include "app/services/vpn.h"

namespace kes::shell {

// Nothing here fails: every step's failure is ignored, so a service that cannot be reached
// still ends on the login screen, after the requests' own time limits, with the token gone.
QCoro::Task<> logout(Core s) {
    if (s->signedOut)
        co_return; // already on its way out
    // From here on no flow starts or stores a connection, and neither a status tick nor
    // self-healing brings one back.
    s->signedOut = true;
    s->keepConnected = false;
    s->redraw();
    co_await Vpn::disconnect();
    // The line being connected counts too: the service was asked for it.
    if (s->currentId)
        co_await Api::disconnectNode(*s->currentId);
    co_await Api::logout();
    Store::logout();
    s->goLogin();
}

} // namespace kes::shell
