#pragma once
// The handler of the host's channel (channel/vpn_contract.h). It keeps nothing in memory between calls: every
// answer is read afresh from the service manager, the pid files and the registry.
#include "channel/envelope.h"
#include "host/platform/platform.h"

namespace kes::host {

// Runs one call to its end and answers it; a method it does not know is not implemented.
Answer HandleVpnCall(Platform& p, const MethodCall& call);

} // namespace kes::host
