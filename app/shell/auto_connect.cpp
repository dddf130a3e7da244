#include "app/shell/auto_connect.h"

namespace kes {

bool autoConnectDue(const AutoConnectInput& in) {
    return in.wanted && in.firstOfRun && in.shown && in.signedIn && in.member &&
           in.state == VpnState::disconnected && !in.busy;
}

} // namespace kes
