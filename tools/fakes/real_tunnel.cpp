#include "real_tunnel.h"

#include "fake_timing.h"
#include "tool_run.h"
#include "wait_for.h"

#include "host/platform/posix/interface_state.h"
#include "host/platform/posix/proc_info.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sched.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>

namespace kes::fakes {

namespace standin = kes::host::standin;

namespace {
// wg-quick's first table and mark; the namespace is the test's own, so it is free.
const std::string kTable = "51820";
const char* const kSocketFolder = "/var/run/wireguard";

std::string trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

void appendList(const std::string& value, std::vector<std::string>& to) {
    std::stringstream in(value);
    std::string part;
    while (std::getline(in, part, ','))
        if (!trim(part).empty())
            to.push_back(trim(part));
}

std::string familyOf(const std::string& cidr) {
    return cidr.find(':') == std::string::npos ? "-4" : "-6";
}

int prefixOf(const std::string& cidr) {
    auto slash = cidr.find('/');
    if (slash == std::string::npos)
        return cidr.find(':') == std::string::npos ? 32 : 128;
    return std::atoi(cidr.c_str() + slash + 1);
}

ToolResult tool(const std::vector<std::string>& argv, const std::string& input = {}) {
    return runTool(argv, input, timing::kToolLimit);
}

// wg finds wireguard-go through a socket in one folder shared by every namespace of the
// machine, and the tunnel is always named "kestrel": two test runs at once would meet there.
// The install gets a folder of its own. wireguard-go is started and configured from here, and
// nothing needs its socket afterwards (the state is read from the interface, the uninstall
// ends the process).
bool privateSocketFolder(std::string* error) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        *error = std::string("cannot make a mount namespace of its own: ") + std::strerror(errno);
        return false;
    }
    if (::mkdir(kSocketFolder, 0700) != 0 && errno != EEXIST) {
        *error = std::string("cannot create ") + kSocketFolder + ": " + std::strerror(errno);
        return false;
    }
    if (::mount("kes-wireguard", kSocketFolder, "tmpfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, "mode=0700") !=
        0) {
        *error = std::string("cannot mount a private ") + kSocketFolder + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

void deleteRules() {
    for (const char* family : {"-4", "-6"}) {
        for (int i = 0; i < 4 && tool({"ip", family, "rule", "delete", "table", kTable}).ok(); ++i) {
        }
        for (int i = 0;
             i < 4 &&
             tool({"ip", family, "rule", "delete", "table", "main", "suppress_prefixlength", "0"}).ok();
             ++i) {
        }
    }
}

// What wg-quick does for a peer that takes all traffic: its own table for everything not
// marked by the tunnel, the main table kept for all but its default route.
std::optional<std::string> addDefaultRoute(const std::string& name, const std::string& cidr, bool& marked) {
    const std::string family = familyOf(cidr);
    if (!marked) {
        ToolResult r = tool({"wg", "set", name, "fwmark", kTable});
        if (!r.ok())
            return "wg set fwmark: " + r.output;
        marked = true;
    }
    for (const std::vector<std::string>& step :
         {std::vector<std::string>{"ip", family, "route", "add", cidr, "dev", name, "table", kTable},
          std::vector<std::string>{"ip", family, "rule", "add", "not", "fwmark", kTable, "table", kTable},
          std::vector<std::string>{"ip", family, "rule", "add", "table", "main", "suppress_prefixlength",
                                   "0"}}) {
        ToolResult r = tool(step);
        if (!r.ok())
            return "route " + cidr + ": " + r.output;
    }
    return std::nullopt;
}

std::optional<std::string> configure(const std::string& name, const QuickConf& conf) {
    ToolResult r = tool({"wg", "setconf", name, "/dev/stdin"}, conf.setconf);
    if (!r.ok())
        return "wg setconf: " + r.output;
    for (const std::string& a : conf.addresses) {
        r = tool({"ip", familyOf(a), "address", "add", a, "dev", name});
        if (!r.ok())
            return "Address = " + a + ": the interface refuses it: " + r.output;
    }
    const std::string mtu = conf.mtu.empty() ? std::string("1420") : conf.mtu;
    r = tool({"ip", "link", "set", "mtu", mtu, "up", "dev", name});
    if (!r.ok())
        return "MTU = " + mtu + ": the interface refuses it: " + r.output;
    if (!conf.routes)
        return std::nullopt;
    std::vector<std::string> ips = conf.allowedIps;
    std::stable_sort(ips.begin(), ips.end(),
                     [](const std::string& a, const std::string& b) { return prefixOf(a) > prefixOf(b); });
    bool marked = false;
    for (const std::string& cidr : ips) {
        if (prefixOf(cidr) == 0) {
            if (auto failed = addDefaultRoute(name, cidr, marked))
                return failed;
            continue;
        }
        r = tool({"ip", familyOf(cidr), "route", "add", cidr, "dev", name});
        if (!r.ok())
            return "route " + cidr + ": " + r.output;
    }
    return std::nullopt;
}
} // namespace

bool realTunnelMode() {
    const char* v = std::getenv("KES_STANDIN_TUNNEL");
    return v && std::strcmp(v, "wireguard-go") == 0;
}

QuickConf splitQuickConf(const std::string& text) {
    QuickConf conf;
    std::stringstream in(text);
    std::string raw;
    bool inInterface = false;
    while (std::getline(in, raw)) {
        std::string line = trim(raw.substr(0, raw.find('#')));
        if (line.empty())
            continue;
        if (line[0] == '[') {
            inInterface = lower(line) == "[interface]";
            conf.setconf += line + "\n";
            continue;
        }
        auto eq = line.find('=');
        std::string key = lower(trim(line.substr(0, eq)));
        std::string value = eq == std::string::npos ? std::string() : trim(line.substr(eq + 1));
        if (inInterface && key == "address")
            appendList(value, conf.addresses);
        else if (inInterface && key == "mtu")
            conf.mtu = value;
        else if (inInterface && key == "table")
            conf.routes = lower(value) != "off";
        // The machine's resolver is outside the test's namespaces, and a configuration from the
        // service never runs commands here: both are left alone.
        else if (inInterface && (key == "dns" || key == "preup" || key == "postup" || key == "predown" ||
                                 key == "postdown" || key == "saveconfig"))
            conf.ignored.push_back(trim(line.substr(0, eq)));
        else {
            if (!inInterface && key == "allowedips")
                appendList(value, conf.allowedIps);
            conf.setconf += line + "\n";
        }
    }
    return conf;
}

std::string realTunnelSocket(const std::string& name) {
    return std::string(kSocketFolder) + "/" + name + ".sock";
}

RealTunnel bringUpRealTunnel(const std::string& name, const QuickConf& conf) {
    RealTunnel out;
    if (standin::interfaceState(name) != standin::InterfaceState::Missing) {
        out.error = "an interface named " + name + " exists already";
        return out;
    }
    if (!privateSocketFolder(&out.error))
        return out;
    auto pid = startTool({"wireguard-go", "-f", name});
    if (!pid) {
        out.error = "cannot start wireguard-go (not installed?)";
        return out;
    }
    const std::string socket = realTunnelSocket(name);
    bool ended = false;
    bool ready = waitFor(timing::kInterfaceLimit, [&] {
        ended = standin::reapIfEnded(*pid);
        struct stat st {};
        return ended || (standin::interfaceState(name) != standin::InterfaceState::Missing &&
                         ::stat(socket.c_str(), &st) == 0);
    });
    if (ended || !ready) {
        if (!ended)
            takeDownRealTunnel(name, *pid);
        out.error = ended ? "wireguard-go ended at once" : "wireguard-go made no interface " + name;
        return out;
    }
    if (auto failed = configure(name, conf)) {
        takeDownRealTunnel(name, *pid);
        out.error = *failed;
        return out;
    }
    out.pid = pid;
    return out;
}

void takeDownRealTunnel(const std::string& name, pid_t pid) {
    deleteRules();
    auto image = pid > 0 ? standin::processImageName(pid) : std::nullopt;
    if (image && *image == "wireguard-go") {
        ::kill(pid, SIGTERM);
        if (!waitFor(timing::kDaemonStopLimit, [&] {
                standin::reapIfEnded(pid);
                return !standin::processExists(pid);
            }))
            ::kill(pid, SIGKILL);
    }
    // The interface goes with its program; one left over (the program gone some other way) is
    // deleted.
    if (!waitFor(timing::kInterfaceLimit,
                 [&] { return standin::interfaceState(name) == standin::InterfaceState::Missing; }))
        tool({"ip", "link", "delete", "dev", name});
}

} // namespace kes::fakes
