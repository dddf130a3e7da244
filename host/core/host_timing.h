#pragma once
// Every duration of the host, in one place. Waits go through kes::time::scaled (inside the
// platform clock and process waits) so test builds can run them fast (KES_TIME_SCALE).
#include "common/time_scale.h"

#include <chrono>

namespace kes::host::timing {
using namespace std::chrono_literals;
using std::chrono::milliseconds;

// An elevated program run (install, uninstall, taskkill) that we wait for.
inline constexpr milliseconds kElevatedRunLimit = 30s;

// Waiting for the old tunnel service to disappear before an install.
inline constexpr milliseconds kServiceRemoveLimit = 6s;
inline constexpr milliseconds kServiceRemovePause = 400ms;

// Waiting for the tunnel service to stop running on disconnect.
inline constexpr milliseconds kServiceStopLimit = 8s;
inline constexpr milliseconds kServiceStopPause = 400ms;

// Waiting for a freshly installed tunnel service to run.
inline constexpr milliseconds kServiceStartLimit = 10s;
inline constexpr milliseconds kServiceStartPause = 500ms;

// Pause after the elevated sing-box start before asking whether it still lives.
inline constexpr milliseconds kElevatedSingboxSettle = 1200ms;

// A fallback proxy must still run this long after its start to count as started: sing-box ends
// at once on a configuration it refuses, and that is answered as a proxy that did not start
// rather than left to the library's port wait. Looked at every pause, so a death ends it early.
inline constexpr milliseconds kProxyStartSettle = 500ms;
inline constexpr milliseconds kProxyStartPause = 50ms;

// Each top-level window gets this long to take the settings-change broadcast.
inline constexpr milliseconds kSettingsBroadcastLimit = 1500ms;

// A process recorded in a pid file (or a service record on the stand-in) started no later than
// the record was written. Process start and file times come from coarse clocks (a tick, 10 to
// 16 ms), on the stand-in from two different ones; an id reused within a second of the write
// is no real case.
inline constexpr milliseconds kRecordTimeLeeway = 1s;

// The stand-in's service manager waits at most this long for a service's program to end after
// its stop signal (the tunnel down and reported). A bound on an outside program, so not scaled.
inline constexpr milliseconds kStandinServiceStopBound = 15s;

// How long a terminated proxy may take to be gone (so its port is free for the next one).
inline constexpr milliseconds kTerminateWait = 2s;

// The main window is seen from its first frame on; if none comes by then, it is shown as it is
// rather than left running unseen.
inline constexpr milliseconds kFirstFrameLimit = 5s;

// A wake from sleep or a change of interfaces or routes is told to the library once the system
// has been quiet this long (a network coming up sends a burst), and at the latest this long
// after the first change not yet told, however busy the network stays.
inline constexpr milliseconds kSystemChangeQuiet = 2s;
inline constexpr milliseconds kSystemChangeLongest = 10s;
// "stats" answers within 50 ms: the tunnel's configuration interface gets what is left of that
// after the service manager's queries. A bound of our own answer, so not scaled.
inline constexpr milliseconds kTunnelCountersLimit = 35ms;

} // namespace kes::host::timing
