#pragma once
// Durations of the fake outside programs. The simulated behaviour (a slow tunnel start) is
// scaled like the product's own waits; the safety bounds on events are not, so a loaded test
// machine does not turn a slow loopback handshake into a false failure.
#include "common/time_scale.h"

#include <chrono>

namespace kes::fakes::timing {
using namespace std::chrono_literals;
using std::chrono::milliseconds;

// "# kes-dev-fault = slow": the tunnel service runs this long after the install.
inline constexpr milliseconds kSlowStart = 2200ms;

// Safety bounds (unscaled).
inline constexpr milliseconds kReportLimit = 10s;      // one HTTPS report to the devservice
inline constexpr milliseconds kDaemonStartLimit = 10s; // install waits for the daemon's record
inline constexpr milliseconds kDaemonStopLimit = 15s;  // uninstall waits for the daemon to end
inline constexpr milliseconds kDialLimit = 10s;        // sing-box's outbound connect
inline constexpr milliseconds kRequestHeadLimit = 30s; // sing-box waits for a request head
inline constexpr milliseconds kToolLimit = 10s;        // real tunnel: one run of ip or wg
inline constexpr milliseconds kInterfaceLimit = 5s; // real tunnel: wireguard-go makes or drops its interface

} // namespace kes::fakes::timing
