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
// The session figures: asked once a second while shown and connected, each ask given this long.
inline constexpr milliseconds kSessionFiguresTick = 1s;
inline constexpr milliseconds kVpnStats = 2s;

// Tunnel component download: the response must begin within the first limit; after that the
// body may take as long as it needs but must not fall silent for longer than the second.
inline constexpr milliseconds kComponentResponse = 60s;
inline constexpr milliseconds kComponentSilence = 300s;

// Shell controller: the status tick, and the exit check on every fifth tick while connected
inline constexpr milliseconds kStatusTick = 6s;
inline constexpr int kExitCheckEveryTicks = 5;
inline constexpr int kExitCheckFailuresToAct = 2;
inline constexpr milliseconds kToast = 4s;

// Login screen: after a code is sent, a new one may be asked for once this countdown ends
inline constexpr milliseconds kSendCodeTick = 1s;
inline constexpr int kSendCodeCountdown = 60; // ticks

// Disconnect: two tries, the second this long after the first
inline constexpr int kDisconnectTries = 2;
inline constexpr milliseconds kDisconnectRetryPause = 400ms;

// Fallback: waiting for the local proxy port, then the exit check through it
inline constexpr int kProxyPortTries = 24;
inline constexpr milliseconds kProxyPortTry = 600ms;
inline constexpr milliseconds kProxyPortPause = 500ms;
inline constexpr milliseconds kProxyCheckDeadline = 24s;
inline constexpr milliseconds kProxyCheckPause = 2s;

// Exit probes: connection set-up, opening the request, response head, reading the body
struct ProbeLimits {
    milliseconds connect, open, head, body;
};
inline constexpr ProbeLimits kDirectProbe{3s, 4s, 4s, 2s};
inline constexpr ProbeLimits kProxyProbe{4s, 6s, 6s, 3s};

// Self-healing
inline constexpr milliseconds kHealPause = 600ms;
inline constexpr int kHealMaxAttempts = 3;

// Line measurement. The per-echo wait is an argument of the ping program, not a wait of ours.
inline constexpr milliseconds kPingEchoWait = 1300ms;
inline constexpr milliseconds kPingProcess = 4500ms; // the whole ping run
inline constexpr milliseconds kLineProbeConnect = 3s;
inline constexpr milliseconds kLineProbeOpen = 4s;    // until the request is sent
inline constexpr milliseconds kLineProbeHead = 4s;    // then until the response head
inline constexpr milliseconds kLineProbeSilence = 4s; // between two body pieces
inline constexpr milliseconds kLineProbeBudget = 12s; // later probes are not started past it
inline constexpr milliseconds kLineProbeWhole = 30s;  // a body that never ends still ends the probe

// Self-update
inline constexpr milliseconds kUpdateCheckLimit = 30s;    // the version request, whole
inline constexpr milliseconds kUpdateFirstResponse = 30s; // per attempt, until the response begins
inline constexpr milliseconds kUpdateSilence = 90s;       // without a new piece of the body
inline constexpr milliseconds kUpdateRetryPause = 800ms;  // times the attempt number
inline constexpr int kUpdateAttempts = 6;
inline constexpr milliseconds kUpdateExpandLimit = 5min;  // the package's expansion by powershell
inline constexpr milliseconds kUpdateExpandKillWait = 2s; // an overrun expander, killed, to be gone
inline constexpr milliseconds kInstallerExitDelay = 1500ms;
inline constexpr milliseconds kPortableExitDelay = 2s;
inline constexpr milliseconds kUpdateSpeedShownAfter = 600ms; // measured, not waited

// Purchase: the order is asked about on every tick, at most this many times (about six minutes)
inline constexpr milliseconds kOrderPoll = 3s;
inline constexpr int kOrderPollMaxTicks = 120;

// Diagnostics: how long the host may take to name its log files
inline constexpr milliseconds kDiagnosticsHostLog = 5s;

} // namespace kes::timing
