#include "tunnel_counters.h"

#include <algorithm>

namespace kes::fakes {

bool uapiRequestComplete(std::string_view request) {
    return request.size() >= 2 && request.substr(request.size() - 2) == "\n\n";
}

std::string uapiAnswer(std::string_view request, const FakeCounters& counters,
                       std::chrono::system_clock::time_point now) {
    if (request != "get=1\n\n")
        return "errno=22\n\n"; // EINVAL, as a real tunnel refuses what it does not know
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    using std::chrono::seconds;
    const long long ms = std::max<long long>(0, duration_cast<milliseconds>(now - counters.upSince).count());
    const long long down = counters.conf.downPerSecond * ms / 1000;
    const long long up = counters.conf.upPerSecond * ms / 1000;
    const long long handshake = duration_cast<seconds>(counters.upSince.time_since_epoch()).count();
    std::string out = "listen_port=51820\n";
    out += "public_key=0000000000000000000000000000000000000000000000000000000000000000\n";
    out += "endpoint=127.0.0.1:51820\n";
    out += "last_handshake_time_sec=" + std::to_string(handshake) + "\n";
    out += "last_handshake_time_nsec=0\n";
    out += "tx_bytes=" + std::to_string(up) + "\n";
    out += "rx_bytes=" + std::to_string(down) + "\n";
    out += "persistent_keepalive_interval=0\n";
    out += "allowed_ip=0.0.0.0/0\n";
    out += "protocol_version=1\n";
    out += "errno=0\n\n";
    return out;
}

} // namespace kes::fakes
