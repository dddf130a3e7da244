#pragma once
// The fake wireguard's reading of a tunnel configuration: the checks the real program makes
// before it installs anything, and the two comment lines only the fakes look at.
#include <optional>
#include <string>

namespace kes::fakes {

struct TunnelConf {
    std::string reportUrl; // "# kes-dev-report = <https url>"
    std::string fault;     // "# kes-dev-fault = refuse|slow|never"
    // "# kes-dev-traffic = <down> <up>": bytes a second the fake tunnel's counters grow by
    // while it runs (it carries nothing itself); none: they stay 0.
    long long downPerSecond = 0;
    long long upPerSecond = 0;
};

// The configuration, or the reason it is refused.
struct ConfCheck {
    std::optional<TunnelConf> conf;
    std::string error;
};

ConfCheck checkWireGuardConf(const std::string& text);
// The file at `path` (UTF-8), at most 1 MiB; nullopt when it cannot be read or is bigger.
std::optional<std::string> readConfFile(const std::string& path);
// Tunnel names as the real program accepts them.
bool validTunnelName(const std::string& name);
// The tunnel a configuration file installs: its name less ".conf" (a folder before it ends at
// the last '/' or '\'). Empty, with `error` set, when the file name does not do.
std::string tunnelNameOf(const std::string& confPath, std::string& error);

} // namespace kes::fakes
