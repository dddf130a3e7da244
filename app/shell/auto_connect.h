#pragma once
// Whether the program connects by itself once its first frame has loaded: the user asked for it
// ("启动时自动连接"), this is the run's first start-up refresh, the frame is still shown, the
// account is signed in and a member, and nothing is connected or changing (a tunnel adopted
// from the last run counts as connected). Pure.
#include "app/services/vpn_state.h"

namespace kes {

struct AutoConnectInput {
    bool wanted = false;
    bool firstOfRun = false;
    bool shown = false;
    bool signedIn = false;
    bool member = false;
    VpnState state = VpnState::disconnected;
    bool busy = false;
};

bool autoConnectDue(const AutoConnectInput& in);

} // namespace kes
