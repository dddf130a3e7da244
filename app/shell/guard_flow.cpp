// The exit check: does traffic now leave through the new path?
#include "app/shell/shell_flows.h"

#include "app/build_settings.h"
#include "app/services/connection_guard.h"

namespace kes::shell {

QCoro::Task<bool> tunnelWorks(Core s, Address baseline) {
    if (s->viaProxy)
        co_return exitMoved(baseline, co_await probeExitIpViaProxy());
    // both echoes at once, then the connectivity check
    QCoro::Task<std::optional<QString>> service = probeExitIp(serviceEchoUrl());
    QCoro::Task<std::optional<QString>> publicEcho = probeExitIp(settings::publicIpEchoUrl(), true);
    const Address a = co_await service;
    const Address b = co_await publicEcho;
    const bool reach = co_await probeReach(settings::connectivityCheckUrl());
    co_return tunnelHealthy(baseline, {a, b}, reach);
}

} // namespace kes::shell
