#include "host/core/tunnel_service.h"

#include "host/core/component_directory.h"
#include "host/core/configuration_file.h"
#include "host/core/host_timing.h"
#include "host/core/verified_component.h"

namespace kes::host {

namespace {
const std::string kServiceName(kTunnelServiceName);

std::vector<std::string> uninstallArgs() {
    return {"/uninstalltunnelservice", std::string(kTunnelName)};
}

// Stops and deletes the service through the service manager, which needs no component file;
// a host without the rights for that has wireguard.exe do it elevated.
void takeDownService(Platform& p) {
    ServiceRemoval removal = p.services.remove(kServiceName);
    if (removal == ServiceRemoval::Denied || removal == ServiceRemoval::Failed)
        runWireGuard(p, uninstallArgs());
}
} // namespace

bool tunnelServiceInstalled(Platform& p) {
    ServiceState s = p.services.query(kServiceName);
    return s == ServiceState::NotRunning || s == ServiceState::Running;
}

bool tunnelServiceRunning(Platform& p) {
    return p.services.query(kServiceName) == ServiceState::Running;
}

RunOutcome runWireGuard(Platform& p, const std::vector<std::string>& args) {
    VerifiedProgram exe = findWireGuard(p);
    if (!exe.found())
        return RunOutcome::Missing;
    return runElevated(p, exe.path, args, Wait::Yes).outcome;
}

std::string normaliseLineEndings(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 16);
    char previous = 0;
    for (char c : text) {
        if (c == '\n' && previous != '\r')
            out.push_back('\r');
        out.push_back(c);
        previous = c;
    }
    return out;
}

std::optional<std::string> writeTunnelConf(Platform& p, std::string_view text) {
    return writeConfiguration(p, kTunnelConfName, normaliseLineEndings(text), ReadBy::ElevatedProgram);
}

void removeTunnelService(Platform& p) {
    if (!tunnelServiceInstalled(p))
        return;
    takeDownService(p);
    for (milliseconds waited{0};; waited += timing::kServiceRemovePause) {
        ServiceState s = p.services.query(kServiceName);
        if (s == ServiceState::NoManager || s == ServiceState::NotInstalled ||
            waited >= timing::kServiceRemoveLimit)
            return;
        p.clock.sleep(timing::kServiceRemovePause);
    }
}

void stopTunnelService(Platform& p) {
    if (!tunnelServiceInstalled(p))
        return;
    takeDownService(p);
    if (!tunnelServiceRunning(p))
        return;
    for (milliseconds waited{0}; waited < timing::kServiceStopLimit;) {
        p.clock.sleep(timing::kServiceStopPause);
        waited += timing::kServiceStopPause;
        if (!tunnelServiceRunning(p))
            return;
    }
}

RunOutcome installTunnelService(Platform& p, const std::string& confPath) {
    RunOutcome outcome = runWireGuard(p, {"/installtunnelservice", confPath});
    if (outcome != RunOutcome::Ok || tunnelServiceRunning(p))
        return outcome;
    for (milliseconds waited{0}; waited < timing::kServiceStartLimit;) {
        p.clock.sleep(timing::kServiceStartPause);
        waited += timing::kServiceStartPause;
        if (tunnelServiceRunning(p))
            break;
    }
    return outcome;
}

} // namespace kes::host
