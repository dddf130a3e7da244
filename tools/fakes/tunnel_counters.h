#pragma once
// What the fake tunnel services answer on their configuration interface (a socket on Linux, a
// named pipe on Windows): a "get" reply in the text form of WireGuard's userspace protocol, with
// one peer whose counters grow at the configuration's kes-dev-traffic rates while the tunnel
// runs, and whose handshake is the tunnel's start. Anything but a "get" is answered with an error.
#include "wireguard_conf.h"

#include <chrono>
#include <string>
#include <string_view>

namespace kes::fakes {

struct FakeCounters {
    TunnelConf conf;
    std::chrono::system_clock::time_point upSince;
};

// The request so far is whole (ends with its empty line).
bool uapiRequestComplete(std::string_view request);
std::string uapiAnswer(std::string_view request, const FakeCounters& counters,
                       std::chrono::system_clock::time_point now);

} // namespace kes::fakes
