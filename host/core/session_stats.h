#pragma once
// The "stats" method: what the running connection has done so far, read afresh at each call.
// The tunnel: its start and the counters its service keeps (asked through the tunnel's own
// configuration interface); the fallback proxy: its start only, as sing-box keeps no counters
// the host could read. Nothing runs: nothing.
#include "channel/vpn_contract.h"
#include "host/platform/platform.h"

#include <optional>

namespace kes::host {

std::optional<vpn::SessionStats> sessionStats(Platform& p);

} // namespace kes::host
