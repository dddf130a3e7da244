#pragma once
// The host's status text as the client's connection state. Pure.
#include "app/services/vpn_state.h"

#include <QString>

namespace kes {

// The contract's status texts (connected, connecting, disconnecting) map to their state; any
// other text is disconnected.
VpnState vpnStateFromStatus(const QString& status);
bool statusSaysConnected(const QString& status);

} // namespace kes
