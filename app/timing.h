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

// Self-update
inline constexpr milliseconds kUpdateFirstResponse = 30s; // per attempt, until the response begins
inline constexpr milliseconds kUpdateSilence = 90s;       // without a new piece of the body
inline constexpr milliseconds kUpdateRetryPause = 800ms;  // times the attempt number
inline constexpr int kUpdateAttempts = 6;
inline constexpr milliseconds kUpdateExpandLimit = 5min;  // the package's expansion by powershell
inline constexpr milliseconds kInstallerExitDelay = 1500ms;
inline constexpr milliseconds kPortableExitDelay = 2s;
inline constexpr milliseconds kUpdateSpeedShownAfter = 600ms; // measured, not waited

} // namespace kes::timing
