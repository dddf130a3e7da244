// The exit check: does traffic now leave through the new path?
#include "app/shell/shell_flows.h"

#include "app/build_settings.h"
#include "app/services/connection_guard.h"

namespace kes::shell {

QCoro::Task<bool> tunnelWorks(Core s, Address baseline) {
    if (s->viaProxy) {
        const Address seen = co_await probeExitIpViaProxy();
        const bool moved = exitMoved(baseline, seen);
        if (moved)
            s->exitIp = seen;
        co_return moved;
    }
    // both echoes at once, then the connectivity check
    const QString serviceUrl = serviceEchoUrl();
    const QString publicUrl = settings::publicIpEchoUrl();
    QCoro::Task<std::optional<QString>> service = probeExitIp(serviceUrl);
    QCoro::Task<std::optional<QString>> publicEcho = probeExitIp(publicUrl, true);
    const Address a = co_await service;
    const Address b = co_await publicEcho;
    const QString checkUrl = settings::connectivityCheckUrl();
    const bool reach = co_await probeReach(checkUrl);
    const bool healthy = tunnelHealthy(baseline, {a, b}, reach);
    if (healthy)
        s->exitIp = exitSeen(baseline, {a, b});
    co_return healthy;
}

} // namespace kes::shell
