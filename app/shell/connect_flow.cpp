// Bringing the client onto a line: the service hands out the tunnel configuration, the host
// brings the tunnel up, the exit check confirms traffic really leaves through it, and the TCP
// fallback takes over when it does not.
#include "app/shell/shell_flows.h"

#include "app/services/api.h"
#include "app/services/connection_guard.h"
#include "app/services/kernel_error.h"
#include "app/services/net/reply.h"
#include "app/services/store.h"
#include "app/services/vpn.h"

namespace kes::shell {

namespace {

const QString kNotVerified = QStringLiteral("连接未通过出网校验，已恢复本地网络，请切换线路重试");
const QString kFallbackNotStarted = QStringLiteral("备用通道未启动，已恢复本地网络，请切换线路重试");
const QString kSwitchingToFallback = QStringLiteral("主线路不稳定，正在切换到 TCP 备用通道…");
const QString kFallbackUp = QStringLiteral("已连接 TCP 备用通道");
const QString kStartFailed = QStringLiteral("隧道启动失败，请在弹窗中允许管理员权限后重试");
const QString kRefused = QStringLiteral("连接失败，请稍后重试");
const QString kUnexpected = QStringLiteral("网络异常，请稍后再试");

bool present(const QJsonValue& v) {
    return !v.isUndefined() && !v.isNull();
}

// Stops whatever the host runs for us; its own failure changes nothing for the caller.
QCoro::Task<> restoreLocalNetwork(const Core& s) {
    co_await Vpn::disconnect();
    s->viaProxy = false;
}

} // namespace

QCoro::Task<> connect(Core s, QString nodeId, Caller caller) {
    if (!s->mayStartFlow(caller))
        co_return;
    if (!s->active()) {
        s->keepConnected = false;
        s->tab = 2; // membership purchase
        s->redraw();
        co_return;
    }
    const std::optional<QString> previous = s->currentId;
    const bool wasConnected = s->vpnState == VpnState::connected;
    s->busy = true;
    s->vpnState = VpnState::connecting;
    s->currentId = nodeId;
    ++s->generation;
    s->redraw();
    s->event(QStringLiteral("connect"), {{QStringLiteral("node"), nodeId}});

    bool hostTouched = false; // the host may run something of this attempt
    // The connection that runs now belongs to a line released at the service below: when this
    // attempt fails, it is not left running under a state that says "disconnected".
    const bool leavingOtherLine = wasConnected && previous && *previous != nodeId;
    std::optional<QString> errorToast;
    try {
        // Release the old line and ask for the new one at the same time.
        std::optional<QCoro::Task<void>> release;
        if (previous && *previous != nodeId)
            release.emplace(Api::disconnectNode(*previous));
        QCoro::Task<QJsonObject> request = Api::connectNode(nodeId);
        if (release) {
            try {
                co_await *release;
            } catch (...) {
                // a release that fails does not stop the connect
            }
        }
        const QJsonObject reply = co_await request;
        s->step("service");

        if (!reply::isOk(reply)) {
            if (!s->shown())
                co_return;
            if (leavingOtherLine)
                co_await restoreLocalNetwork(s);
            s->keepConnected = false;
            s->vpnState = VpnState::disconnected;
            s->redraw();
            const QString error = reply::textOf(reply.value(QLatin1String("error")));
            s->toast(error.isEmpty() ? kRefused : error);
            s->busy = false;
            s->redraw();
            co_return;
        }

        const QJsonValue fallback = reply.value(QLatin1String("fallback"));
        const bool proxyOnly =
            reply::textOf(reply.value(QLatin1String("mode"))) == QLatin1String("singbox") &&
            present(fallback);

        const QString echoUrl = serviceEchoUrl();
        const Address baseline = co_await probeExitIp(echoUrl);
        s->step("baseline");

        bool up = false;
        bool throughFallback = false;
        std::optional<QString> startMessage;

        if (proxyOnly) {
            if (wasConnected) {
                // Leaving a connection that may run a tunnel (beside a fallback, or adopted
                // without knowing which): the proxy does not replace it, and it would otherwise
                // keep carrying everything but the browser's traffic through the line just released.
                co_await restoreLocalNetwork(s);
            }
            // the fallback switch cleans up after itself whatever happens once its proxy started
            up = co_await useFallback(s, fallback, baseline);
            startMessage = Vpn::lastError();
            throughFallback = up;
            s->step("fallback");
            if (!up) {
                co_await restoreLocalNetwork(s);
                s->toast(kFallbackNotStarted);
            }
        } else {
            co_await s->hooks.ensureComponent(false);
            s->step("component");
            if (s->viaProxy || (wasConnected && !s->modeKnown)) {
                // Leaving a fallback connection (or one that may be): its proxy and the system
                // proxy would otherwise keep carrying the browser's traffic past the new tunnel.
                co_await restoreLocalNetwork(s);
            }
            hostTouched = true;
            const QString conf = reply::textOf(reply.value(QLatin1String("conf")));
            up = co_await Vpn::connect(conf);
            startMessage = Vpn::lastError();
            if (!up) // a tunnel that came up late, or despite the reported failure, still counts
                up = co_await Vpn::status() == QLatin1String("connected");
            s->step("tunnel");
            bool works = up && co_await tunnelWorks(s, baseline);
            s->step("exit_check");
            if (!works && present(fallback)) {
                s->toast(kSwitchingToFallback);
                works = co_await useFallback(s, fallback, baseline);
                startMessage = Vpn::lastError();
                up = works;
                throughFallback = works;
                s->step("fallback");
            }
            if (!works) {
                co_await restoreLocalNetwork(s);
                up = false;
                throughFallback = false;
                s->toast(kNotVerified);
            }
        }

        if (up && throughFallback)
            s->toast(kFallbackUp);

        s->baselineIp = up ? baseline : std::nullopt;
        s->modeKnown = true; // what runs now is this attempt's, or nothing
        s->checkFailures = 0;
        s->keepConnected = up;
        if (up)
            s->healAttempts = 0;
        Store::setNode(up ? std::optional<QString>(nodeId) : std::nullopt);
        s->step("stored");
        if (!s->shown())
            co_return;
        s->vpnState = up ? VpnState::connected : VpnState::disconnected;
        s->redraw();
        if (!up)
            s->toast(startMessage.value_or(kStartFailed));
        s->event(QStringLiteral("connected"), {{QStringLiteral("node"), nodeId},
                                               {QStringLiteral("up"), up},
                                               {QStringLiteral("viaProxy"), s->viaProxy}});
    } catch (const KernelError& e) {
        errorToast = e.message();
    } catch (...) {
        errorToast = kUnexpected;
    }

    if (errorToast) {
        s->keepConnected = false;
        // Something of this attempt may be running on the host; it must not outlive the failure.
        if (hostTouched || leavingOtherLine)
            co_await restoreLocalNetwork(s);
        if (s->shown()) {
            s->vpnState = VpnState::disconnected;
            s->redraw();
            s->toast(*errorToast);
        }
    }
    if (s->shown()) {
        s->busy = false;
        s->redraw();
    }
}

} // namespace kes::shell
