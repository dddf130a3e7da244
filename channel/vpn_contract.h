#pragma once
// The "kestrel/vpn" contract, the one place both ends take it from: the channel name, the
// method names in the order the host tests them, the argument keys, the error codes, the
// status texts, and typed helpers to build each call and read each answer. Nothing else in the
// tree spells any of these, so a call and its handler are linked by the compiler, not by a text.
#include "channel/envelope.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kes::vpn {

inline constexpr std::string_view kChannel = "kestrel/vpn";

// In the order the handler tests the names; the first equal one runs.
enum class Method : std::uint8_t {
    Connect,
    ConnectSingbox,
    KernelReady,
    SingboxReady,
    KernelDir,
    ConnectProxy,
    SetProxy,
    ClearProxy,
    ProxyRunning,
    Disconnect,
    Status,
    SetLogonStart,
    LogFiles,
    Stats,
};

inline constexpr std::array kMethods{
    Method::Connect,      Method::ConnectSingbox, Method::KernelReady, Method::SingboxReady,
    Method::KernelDir,    Method::ConnectProxy,   Method::SetProxy,    Method::ClearProxy,
    Method::ProxyRunning, Method::Disconnect,     Method::Status,      Method::SetLogonStart,
    Method::LogFiles,     Method::Stats,
};

// kMethods[i] is Method(i), so the arrays below are indexed by Method.
static_assert([] {
    for (std::size_t i = 0; i < kMethods.size(); ++i)
        if (static_cast<std::size_t>(kMethods[i]) != i)
            return false;
    return kMethods.size() == static_cast<std::size_t>(Method::Stats) + 1;
}());

// The names on the wire.
inline constexpr std::array<std::string_view, kMethods.size()> kMethodNames{
    "connect",      "connectSingbox", "kernelReady", "singboxReady", "kernelDir",
    "connectProxy", "setProxy",       "clearProxy",  "proxyRunning", "disconnect",
    "status",       "setLogonStart",  "logFiles",    "stats",
};

// What the library sends; the others are there for other callers of the host (kes-host).
inline constexpr std::array kLibraryMethods{
    Method::Connect,       Method::KernelReady, Method::SingboxReady, Method::KernelDir,
    Method::ConnectProxy,  Method::SetProxy,    Method::Disconnect,   Method::Status,
    Method::SetLogonStart, Method::LogFiles,    Method::Stats,
};

constexpr std::string_view methodName(Method m) {
    return kMethodNames[static_cast<std::size_t>(m)];
}

// Compared exactly, byte for byte and case-sensitive; nullopt for a name outside the contract.
std::optional<Method> methodNamed(std::string_view name);

// The methods that only ask: they start, stop and change nothing on the host. The others may
// change the way traffic leaves, whatever their answer says.
constexpr bool onlyAsks(Method m) {
    switch (m) {
    case Method::KernelReady:
    case Method::SingboxReady:
    case Method::KernelDir:
    case Method::ProxyRunning:
    case Method::Status:
    case Method::LogFiles:
    case Method::Stats:
        return true;
    case Method::Connect:
    case Method::ConnectSingbox:
    case Method::ConnectProxy:
    case Method::SetProxy:
    case Method::ClearProxy:
    case Method::Disconnect:
    case Method::SetLogonStart:
        break;
    }
    return false;
}

// The methods whose argument is a configuration text (bare, or the map with key::kConf).
constexpr bool takesConfiguration(Method m) {
    return m == Method::Connect || m == Method::ConnectProxy || m == Method::ConnectSingbox;
}

namespace key {
inline constexpr std::string_view kConf = "conf";
inline constexpr std::string_view kPort = "port";
// setLogonStart: true registers the start of this program at the user's sign-in (hidden in the
// tray), false removes it; the answer is whether the system did so.
inline constexpr std::string_view kOn = "on";
// The "logFiles" answer: the host's log files, newest first, or why it keeps none.
inline constexpr std::string_view kFiles = "files";
inline constexpr std::string_view kAbsence = "absence";
// The "stats" answer's keys.
inline constexpr std::string_view kMode = "mode";
inline constexpr std::string_view kStarted = "started";   // seconds since 1970, UTC
inline constexpr std::string_view kReceived = "rx_bytes"; // since the tunnel came up
inline constexpr std::string_view kSent = "tx_bytes";
inline constexpr std::string_view kHandshake = "last_handshake"; // seconds since 1970; 0: none yet
} // namespace key

// The "stats" answer's modes.
namespace mode {
inline constexpr std::string_view kTunnel = "tunnel";
inline constexpr std::string_view kProxy = "proxy";
} // namespace mode

namespace code {
// Given by the host.
inline constexpr std::string_view kBadArgs = "bad_args";
inline constexpr std::string_view kConfIo = "conf_io";
inline constexpr std::string_view kNoKernel = "no_kernel";
inline constexpr std::string_view kUacCancelled = "uac_cancelled";
inline constexpr std::string_view kNoFallbackKernel = "no_fallback_kernel";
inline constexpr std::string_view kLaunchFailed = "launch_failed";
inline constexpr std::string_view kBadCall = "bad_call"; // the call itself could not be decoded
// Given by the library's own end to a reply it cannot decode.
inline constexpr std::string_view kDecodeError = "decode_error";
} // namespace code

// The texts of the "status" answer. The host gives only the first two; the library also
// accepts the other two.
namespace status {
inline constexpr std::string_view kConnected = "connected";
inline constexpr std::string_view kDisconnected = "disconnected";
inline constexpr std::string_view kConnecting = "connecting";
inline constexpr std::string_view kDisconnecting = "disconnecting";
} // namespace status

// ---- unprompted events: the host to the library
// The host tells the library what it saw of the system on a channel of its own, which the
// library listens on; each event is a method-call envelope whose answer nobody waits for.
inline constexpr std::string_view kEventChannel = "kestrel/vpn/events";

namespace event {
// The machine woke from sleep or its interfaces or routes changed (after a quiet spell), so a
// connection that looked fine may no longer carry traffic: {"reason": one of the texts below}.
inline constexpr std::string_view kSystemChanged = "systemChanged";
inline constexpr std::string_view kReasonKey = "reason";
inline constexpr std::string_view kResumed = "resumed";
inline constexpr std::string_view kNetworkChanged = "networkChanged";
} // namespace event

enum class SystemChange : std::uint8_t { Resumed, NetworkChanged };

constexpr std::string_view systemChangeName(SystemChange c) {
    return c == SystemChange::Resumed ? event::kResumed : event::kNetworkChanged;
}

// The "systemChanged" event as it goes on the wire.
Bytes encodeSystemChanged(SystemChange change);
// The change an event tells of; nullopt for bytes that are no "systemChanged" event (an unknown
// reason included), so a newer host's events are ignored, not misread.
std::optional<SystemChange> decodeSystemChanged(const Bytes& bytes);

// One call of the contract: the method is always one of kMethods.
struct Call {
    Method method;
    Value args;

    MethodCall envelope() const { return {std::string(methodName(method)), args}; }
};

// The calls, each with the argument the library sends.
namespace call {
Call connect(std::string conf); // {"conf": conf}
Call connectSingbox(std::string conf);
Call connectProxy(std::string conf);
Call setProxy(std::int32_t port); // {"port": port}
Call setLogonStart(bool on);      // {"on": on}
// A method without an argument; for one that takes an argument the call carries none.
Call plain(Method m);
// A method that takes a configuration: the map with the configuration; any other: plain.
Call withConfiguration(Method m, std::string conf);
} // namespace call

// ---- reading answers
// Success with the value true: what every truth-valued method means by yes.
bool isTrue(const Answer& answer);
bool isTrue(const std::optional<Answer>& answer);
// The text of a success answer; nullopt for anything else.
std::optional<std::string> textOf(const Answer& answer);
std::optional<std::string> textOf(const std::optional<Answer>& answer);

// What "stats" answers for the connection that runs: the tunnel's counters as its service keeps
// them, or for the fallback proxy its start alone (sing-box keeps no counters we can read).
// Nothing runs: the answer is the absent value, never zeros.
struct SessionStats {
    std::string mode; // mode::kTunnel or mode::kProxy
    std::optional<std::int64_t> startedSec;
    // The counters, when the tunnel's service could be asked (never for the proxy).
    std::optional<std::int64_t> received;
    std::optional<std::int64_t> sent;
    std::optional<std::int64_t> handshakeSec;
    friend bool operator==(const SessionStats&, const SessionStats&) = default;
};
Value statsValue(const SessionStats& stats);
// nullopt for the absent value, a failure, or a map without a known mode.
std::optional<SessionStats> statsOf(const Answer& answer);
std::optional<SessionStats> statsOf(const std::optional<Answer>& answer);

} // namespace kes::vpn
