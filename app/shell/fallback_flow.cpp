// The TCP fallback: a local sing-box proxy started by the host, the system proxy pointed at it,
// and the exit checked through it. Once the proxy has been started, every way out of here
// other than success takes it down again, so the system proxy never points at a dead port.
#include "app/shell/shell_flows.h"

#include "app/services/connection_guard.h"
#include "app/services/local_proxy.h"
#include "app/services/net/port_wait.h"
#include "app/services/precise_timer.h"
#include "app/services/vpn.h"
#include "app/shell/proxy_config.h"
#include "app/timing.h"

#include <chrono>
#include <exception>

namespace kes::shell {

QCoro::Task<FallbackResult> useFallback(Core s, QJsonValue description, Address baseline) {
    co_return co_await useProxyFallback(std::move(s), std::move(description), std::move(baseline));
}

QCoro::Task<FallbackResult> useProxyFallback(Core s, QJsonValue description, Address baseline) {
    co_await s->hooks.ensureComponent(true);
    s->step("fallback_component");
    if (s->signedOut)
        co_return FallbackResult{};                                 // nothing starts for a user who is gone
    const QByteArray config = proxyConfigFromFallback(description); // throws before anything starts
    const QString configText = QString::fromUtf8(config);
    const VpnResult proxy = co_await Vpn::connectProxy(configText);
    if (!proxy)
        co_return FallbackResult{false, false, proxy.message}; // nothing was started
    s->step("proxy_started");

    bool works = false;
    std::exception_ptr failure;
    try {
        const PortWait plan{timing::kProxyPortTries, timing::kProxyPortTry, timing::kProxyPortPause};
        const QString host = localProxyHost();
        const int attempt = co_await waitForPort(host, localProxyPort(), plan);
        s->step("proxy_port");
        if (attempt > 0) {
            co_await Vpn::setProxy();
            s->step("system_proxy");
            works = co_await tunnelWorksViaProxy(s, baseline);
            s->step("proxy_exit_check");
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (works) {
        s->viaProxy = true;
        co_return FallbackResult{true, true};
    }
    co_await Vpn::disconnect();
    s->viaProxy = false;
    if (failure)
        std::rethrow_exception(failure);
    co_return FallbackResult{false, true};
}

QCoro::Task<bool> tunnelWorksViaProxy(Core s, Address baseline) {
    const auto deadline = std::chrono::steady_clock::now() + time::scaled(timing::kProxyCheckDeadline);
    for (;;) {
        const Address seen = co_await probeExitIpViaProxy();
        if (exitMoved(baseline, seen)) {
            s->exitIp = seen;
            co_return true;
        }
        if (std::chrono::steady_clock::now() >= deadline)
            co_return false;
        co_await pauseFor(time::scaled(timing::kProxyCheckPause));
    }
}

} // namespace kes::shell
