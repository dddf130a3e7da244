#include "host/core/session_stats.h"

#include "host/core/host_timing.h"
#include "host/core/singbox_processes.h"
#include "host/core/tunnel_service.h"
#include "host/core/wireguard_uapi.h"

namespace kes::host {

namespace {
std::optional<std::int64_t> startedSec(Platform& p, std::optional<ProcessId> id) {
    if (!id || *id == 0)
        return std::nullopt;
    std::optional<TimePoint> started = p.processes.startTime(*id);
    if (!started)
        return std::nullopt;
    return std::chrono::duration_cast<std::chrono::seconds>(started->time_since_epoch()).count();
}
} // namespace

std::optional<vpn::SessionStats> sessionStats(Platform& p) {
    const std::string serviceName(kTunnelServiceName);
    if (tunnelServiceRunning(p)) {
        vpn::SessionStats s;
        s.mode = vpn::mode::kTunnel;
        s.startedSec = startedSec(p, p.services.processOf(serviceName));
        std::optional<std::string> reply =
            p.tunnel.exchange(std::string(kTunnelName), kUapiGet, timing::kTunnelCountersLimit);
        if (std::optional<TunnelCounters> c = reply ? parseUapiCounters(*reply) : std::nullopt) {
            s.received = c->received;
            s.sent = c->sent;
            s.handshakeSec = c->handshakeSec;
        }
        // The interface's own counts where there is one: what the user's traffic was, not what
        // the tunnel made of it on the wire (about 6 % more). They stand even when the service
        // keeps no configuration interface (WireGuard for Windows since its kernel driver answers
        // through the driver instead); the handshake then stays unknown.
        if (std::optional<TunnelControl::InterfaceBytes> b =
                p.tunnel.interfaceBytes(std::string(kTunnelName))) {
            s.received = b->received;
            s.sent = b->sent;
        }
        return s;
    }
    for (std::string_view pidFile : {kProxyPidName, kElevatedPidName}) {
        if (ProcessId id = recordedSingbox(p, pidFile)) {
            vpn::SessionStats s;
            s.mode = vpn::mode::kProxy;
            s.startedSec = startedSec(p, id);
            return s;
        }
    }
    return std::nullopt;
}

} // namespace kes::host
