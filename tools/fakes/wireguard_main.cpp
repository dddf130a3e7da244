// Fake of WireGuard for Windows for the Linux stand-in:
//   wireguard.exe /installtunnelservice <conf>   check the file, start the tunnel service
//   wireguard.exe /uninstalltunnelservice <name> stop and remove it
// The "service" is a daemon (this program again, with an internal switch) that keeps the
// stand-in's record of "WireGuardTunnel$<name>" and reports up/down to the URL of the
// configuration's "# kes-dev-report" line. With KES_STANDIN_TUNNEL=wireguard-go the daemon runs
// a real userspace WireGuard interface instead (real_tunnel.h). Either way a stop signal to the
// daemon takes everything of the tunnel down, as a stop control does to a Windows service.
#include "control_socket.h"
#include "fake_timing.h"
#include "https_post.h"
#include "real_tunnel.h"
#include "wait_for.h"
#include "wireguard_conf.h"

#include "host/platform/posix/proc_info.h"
#include "host/platform/posix/service_record.h"
#include "host/platform/posix/spawn.h"
#include "host/platform/posix/standin_paths.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <unistd.h>

using namespace kes::fakes;
namespace standin = kes::host::standin;

namespace {

const char* kServiceSwitch = "/kes-tunnel-service";

std::string serviceName(const std::string& tunnel) {
    return "WireGuardTunnel$" + tunnel;
}
std::string storedConf(const std::string& tunnel) {
    return standin::serviceFile(serviceName(tunnel)) + ".conf";
}

std::string selfPath() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

bool daemonAlive(const standin::ServiceRecord& r) {
    if (!standin::processExists(r.pid))
        return false;
    auto mine = selfPath();
    auto image = standin::processImageName(r.pid);
    return image && *image == mine.substr(mine.find_last_of('/') + 1);
}

int install(const std::string& confPath) {
    auto text = readConfFile(confPath);
    if (!text) {
        std::cerr << "wireguard: cannot read " << confPath << "\n";
        return 1;
    }
    ConfCheck check = checkWireGuardConf(*text);
    if (!check.conf) {
        std::cerr << "wireguard: invalid configuration: " << check.error << "\n";
        return 1;
    }
    std::string nameError;
    std::string tunnel = tunnelNameOf(confPath, nameError);
    if (tunnel.empty()) {
        std::cerr << "wireguard: " << nameError << "\n";
        return 1;
    }
    if (check.conf->fault == "refuse") {
        std::cerr << "wireguard: installation refused (kes-dev-fault)\n";
        return 1;
    }
    std::string service = serviceName(tunnel);
    // A service that is on its way out is waited for; any other is in the way.
    if (auto old = standin::readServiceRecord(service)) {
        bool leaving = old->state == "stop_pending" && daemonAlive(*old);
        if (!leaving ||
            !waitFor(timing::kDaemonStopLimit, [&] { return !standin::readServiceRecord(service); })) {
            std::cerr << "wireguard: tunnel service " << service << " already installed\n";
            return 1;
        }
    }
    std::string stored = storedConf(tunnel);
    standin::makePath(stored.substr(0, stored.find_last_of('/')), 0700);
    if (!standin::writeAtomically(stored, *text, 0600)) {
        std::cerr << "wireguard: cannot store the configuration\n";
        return 1;
    }
    auto pid = standin::spawnDetached(selfPath(), {kServiceSwitch, tunnel});
    if (!pid) {
        std::cerr << "wireguard: cannot start the tunnel service\n";
        return 1;
    }
    // Like the real program, the install returns once the service has started; a service
    // that is slow (or never) to come up is left starting, for the host's poll to see.
    bool waitRunning = check.conf->fault.empty() || realTunnelMode();
    bool settled = waitFor(timing::kDaemonStartLimit, [&] {
        auto r = standin::readServiceRecord(service);
        if (standin::reapIfEnded(*pid))
            return true;
        return r && r->pid == *pid && (!waitRunning || r->state == "running");
    });
    auto r = standin::readServiceRecord(service);
    if (!settled || !r || r->pid != *pid) {
        std::cerr << "wireguard: the tunnel service did not start\n";
        return 1;
    }
    return 0;
}

int uninstall(const std::string& tunnel) {
    std::string service = serviceName(tunnel);
    auto r = standin::readServiceRecord(service);
    if (!r) {
        std::cerr << "wireguard: tunnel service " << service << " is not installed\n";
        return 1;
    }
    if (daemonAlive(*r)) {
        ::kill(r->pid, SIGTERM);
        waitFor(timing::kDaemonStopLimit,
                [&] { return !standin::readServiceRecord(service) || !daemonAlive(*r); });
    }
    // A daemon that died without cleaning up leaves its record: the uninstall removes it.
    standin::removeServiceRecord(service);
    ::unlink(storedConf(tunnel).c_str());
    return 0;
}

void report(const TunnelConf& conf, bool up) {
    if (conf.reportUrl.empty())
        return;
    PostResult r = httpsPost(conf.reportUrl, up ? "{\"up\":true}" : "{\"up\":false}", timing::kReportLimit);
    if (!r.ok)
        std::cerr << "wireguard: report " << (up ? "up" : "down") << " failed: " << r.error << "\n";
}

// Waits for a stop signal for at most `limit` (forever when it is zero); true when one came.
bool stopSignalled(const sigset_t& stops, std::chrono::milliseconds limit) {
    for (;;) {
        int sig;
        if (limit.count() == 0) {
            if (sigwait(&stops, &sig) == 0)
                return true;
            continue;
        }
        timespec ts{static_cast<time_t>(limit.count() / 1000),
                    static_cast<long>((limit.count() % 1000) * 1000000)};
        sig = sigtimedwait(&stops, nullptr, &ts);
        if (sig > 0)
            return true;
        if (errno == EAGAIN)
            return false;
    }
}

// The real tunnel: up as wg-quick would bring it up, down on the stop signal; when it does not
// come up, nothing of it is left and the reason is said.
int runRealService(const std::string& tunnel, const sigset_t& stops) {
    std::string service = serviceName(tunnel);
    std::optional<std::string> text = readConfFile(storedConf(tunnel));
    ::unlink(storedConf(tunnel).c_str()); // the interface holds the key from here on
    if (!text)
        return 1;
    QuickConf conf = splitQuickConf(*text);
    for (const std::string& key : conf.ignored)
        std::cerr << "wireguard: " << key << " is not applied by the stand-in\n";
    RealTunnel up = bringUpRealTunnel(tunnel, conf);
    if (!up.pid) {
        std::cerr << "wireguard: tunnel " << tunnel << " not started: " << up.error << "\n";
        return 1;
    }
    // The socket as its path reads from outside, through this program's root: without links
    // (/var/run is one to /run, and a link would be followed in the reader's own file system).
    std::string control = realTunnelSocket(tunnel);
    if (char* real = ::realpath(control.c_str(), nullptr)) {
        control = real;
        std::free(real);
    }
    if (!standin::writeServiceRecord(service, {"running", getpid(), tunnel, false, control})) {
        takeDownRealTunnel(tunnel, *up.pid);
        std::cerr << "wireguard: cannot write the service record\n";
        return 1;
    }
    stopSignalled(stops, std::chrono::milliseconds(0));
    takeDownRealTunnel(tunnel, *up.pid);
    standin::removeServiceRecord(service);
    return 0;
}

int runService(const std::string& tunnel) {
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGHUP);
    sigprocmask(SIG_BLOCK, &stops, nullptr);
    if (realTunnelMode())
        return runRealService(tunnel, stops);

    std::string service = serviceName(tunnel);
    standin::ServiceRecord record{"start_pending", getpid()};
    if (!standin::writeServiceRecord(service, record))
        return 1;
    TunnelConf conf;
    if (auto text = readConfFile(storedConf(tunnel)))
        if (auto check = checkWireGuardConf(*text); check.conf)
            conf = *check.conf;

    bool up = false;
    bool stopped = false;
    if (conf.fault == "never") {
        stopped = stopSignalled(stops, std::chrono::milliseconds(0));
    } else {
        if (conf.fault == "slow")
            stopped = stopSignalled(stops, kes::time::scaled(timing::kSlowStart));
        if (!stopped) {
            // The devservice learns first, so the exit check after "running" sees the tunnel.
            report(conf, true);
            up = true;
            // The counters, as the real tunnel service answers them on its interface.
            ControlSocket control;
            const std::string socket = standin::serviceFile(service) + ".sock";
            if (control.start(socket, {conf, std::chrono::system_clock::now()}))
                record.control = socket;
            record.state = "running";
            standin::writeServiceRecord(service, record);
            stopped = stopSignalled(stops, std::chrono::milliseconds(0));
        }
    }
    record.state = "stop_pending";
    record.control.clear(); // gone with its socket
    standin::writeServiceRecord(service, record);
    if (up)
        report(conf, false);
    standin::removeServiceRecord(service);
    ::unlink(storedConf(tunnel).c_str());
    return 0;
}

int usage() {
    std::cerr << "usage: wireguard /installtunnelservice <conf> | /uninstalltunnelservice <name>\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3)
        return usage();
    std::string verb = argv[1];
    std::string arg = argv[2];
    if (verb == "/installtunnelservice")
        return install(arg);
    if (verb == "/uninstalltunnelservice")
        return validTunnelName(arg) ? uninstall(arg) : usage();
    if (verb == kServiceSwitch)
        return validTunnelName(arg) ? runService(arg) : usage();
    return usage();
}
