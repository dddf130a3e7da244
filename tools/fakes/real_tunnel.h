#pragma once
// The fake wireguard's real mode (KES_STANDIN_TUNNEL=wireguard-go, for the real-tunnel road
// inside a test's network namespaces): the tunnel service is a userspace WireGuard interface,
// brought up from the configuration as wg-quick would bring it up. The interface takes the
// tunnel's name; its program's pid goes into the stand-in's service record.
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kes::fakes {

bool realTunnelMode();
// The configuration socket wireguard-go keeps for the tunnel, in the daemon's own view of the
// file system (its mount namespace).
std::string realTunnelSocket(const std::string& name);

// What wg-quick takes from a configuration for itself; `setconf` is the rest, for `wg setconf`.
struct QuickConf {
    std::vector<std::string> addresses;
    std::vector<std::string> allowedIps;
    std::string mtu;    // empty: 1420
    bool routes = true; // "Table = off" adds none
    std::string setconf;
    std::vector<std::string> ignored; // keys that the stand-in never applies (DNS, scripts)
};
QuickConf splitQuickConf(const std::string& text);

struct RealTunnel {
    std::optional<pid_t> pid; // wireguard-go's, when the tunnel is up
    std::string error;        // otherwise: which step failed and what the tool said
};

// On failure nothing of the tunnel is left: no interface, no process, no rule.
RealTunnel bringUpRealTunnel(const std::string& name, const QuickConf& conf);
void takeDownRealTunnel(const std::string& name, pid_t pid);

} // namespace kes::fakes
