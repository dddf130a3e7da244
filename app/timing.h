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

// Tunnel component download: the response must begin within the first limit; after that the
// body may take as long as it needs but must not fall silent for longer than the second.
inline constexpr milliseconds kComponentResponse = 60s;
inline constexpr milliseconds kComponentSilence = 300s;

} // namespace kes::timing
