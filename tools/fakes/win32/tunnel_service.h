#pragma once
// The tunnel service process of the fake wireguard.exe, started by the service manager as
// "wireguard.exe /kes-tunnel-service <tunnel>": it reports SERVICE_RUNNING once the tunnel is
// "up" (the devservice told first), and ends on SERVICE_CONTROL_STOP after telling it "down".
// The fault of the stored configuration shapes the start: "slow" runs after a delay (the
// first start argument, in ms: the installer's scaled kSlowStart), "never" never runs.
#include <string>

namespace kes::fakes {

inline constexpr const char* kServiceSwitch = "/kes-tunnel-service";

// Hands the thread to the service manager until the service has stopped; the exit code.
int runTunnelService(const std::string& tunnel);

} // namespace kes::fakes
