#pragma once
// Every duration of the client library, in one place. Waits go through kes::time::scaled so
// test builds can run them fast (KES_TIME_SCALE).
#include "common/time_scale.h"

#include <chrono>

namespace kes::timing {
using namespace std::chrono_literals;
using std::chrono::milliseconds;

// Service API
inline constexpr milliseconds kApiRequest = 12s;
inline constexpr milliseconds kApiPlans = 8s;

// VPN channel client
inline constexpr milliseconds kVpnConnect = 30s;
inline constexpr milliseconds kVpnDisconnect = 15s;

// Line measurement. The per-echo wait is an argument of the ping program, not a wait of ours.
inline constexpr milliseconds kPingEchoWait = 1300ms;
inline constexpr milliseconds kPingProcess = 4500ms;  // the whole ping run
inline constexpr milliseconds kProbeConnect = 3s;
inline constexpr milliseconds kProbeOpen = 4s;        // until the request is sent
inline constexpr milliseconds kProbeHeaders = 4s;
inline constexpr milliseconds kProbeSilence = 4s;     // between two body pieces
inline constexpr milliseconds kProbeBudget = 12s;     // later probes are not started past it

} // namespace kes::timing
