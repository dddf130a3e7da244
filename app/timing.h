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
// A reply given up on at its time limit is left running (the service may still act on it),
// but dropped for good after this, so abandoned requests cannot pile up.
inline constexpr milliseconds kApiAbandonedReply = 60s;

// VPN channel client
inline constexpr milliseconds kVpnConnect = 30s;
inline constexpr milliseconds kVpnDisconnect = 15s;

} // namespace kes::timing
