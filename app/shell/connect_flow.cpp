// Bringing the client onto a line, in phases: the old line is released while the new one is
// requested, the exit address is measured before anything of this attempt runs, the host brings
// the tunnel (or the proxy alone) up, the exit check confirms traffic really leaves through it
// with the TCP fallback taking over when it does not, and the outcome is recorded.
#include "app/shell/shell_flows.h"

#include "app/services/api.h"
#include "app/services/connection_guard.h"
#include "app/services/kernel_error.h"
#include "app/services/net/reply.h"
#include "app/services/store.h"
#include "app/services/vpn.h"
#include "app/shell/status_mapping.h"

#include <QDateTime>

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

// Where the attempt starts from, and what of ours runs on the host as it goes.
struct Attempt {
    QString nodeId;
    std::optional<QString> previous; // currentId before the attempt
    // The connection shown when the attempt began is still up: cleared once it is taken down.
    bool oldRunning = false;
    // The connection that runs now belongs to a line released at the service: when this attempt
    // fails, it is not left running under a state that says "disconnected".
    bool leavingOtherLine = false;
    bool hostTouched = false; // the host may run something this attempt started

    bool releases() const { return previous && *previous != nodeId; }
};

// What the service offers for the line.
struct Offer {
    QString conf;
    QJsonValue fallback;
    bool proxyOnly = false;
    bool hasFallback() const { return present(fallback); }
};

Offer offerFrom(const QJsonObject& reply) {
    Offer offer;
    offer.conf = reply::textOf(reply.value(QLatin1String("conf")));
    offer.fallback = reply.value(QLatin1String("fallback"));
    offer.proxyOnly =
        reply::textOf(reply.value(QLatin1String("mode"))) == QLatin1String("singbox") && offer.hasFallback();
    return offer;
}

// How a bring-up ended, and how the latest start call of the host ended: whether it failed
// (nothing came up), with its reason.
struct Outcome {
    bool up = false;
    bool throughFallback = false;
    bool startFailed = false;
    std::optional<QString> startMessage;
};

// From here on the host may run this attempt's line while the store still names another (the
// one connected before, or one a stop interrupted by the end of the client left behind). A
// client that ends now, its window closed, would adopt the new tunnel under that line's name at
// its next start; with no line stored, that start takes the tunnel down instead. The end of the
// attempt stores its line again when it is up.
void forgetOtherLine(const Attempt& a) {
    const std::optional<QString> stored = Store::currentNode();
    if (stored && *stored != a.nodeId)
        Store::setNode(std::nullopt);
}

// Stops whatever the host runs for us; its own failure changes nothing for the caller.
QCoro::Task<> restoreLocalNetwork(const Core& s) {
    co_await Vpn::disconnect();
    s->viaProxy = false;
}

Attempt begin(const Core& s, const QString& nodeId) {
    Attempt a;
    a.nodeId = nodeId;
    a.previous = s->currentId;
    a.oldRunning = s->vpnState == VpnState::connected;
    a.leavingOtherLine = a.oldRunning && a.releases();
    s->busy = true;
    s->vpnState = VpnState::connecting;
    s->currentId = nodeId;
    ++s->generation;
    s->redraw();
    s->event(QStringLiteral("connect"), {{QStringLiteral("node"), nodeId}});
    return a;
}

// Release the old line and ask for the new one at the same time; a release that fails does not
// stop the connect.
QCoro::Task<QJsonObject> releaseAndRequest(Core s, const Attempt& a) {
    std::optional<QCoro::Task<void>> release;
    if (a.releases())
        release.emplace(Api::disconnectNode(*a.previous));
    QCoro::Task<QJsonObject> request = Api::connectNode(a.nodeId);
    if (release) {
        try {
            co_await *release;
        } catch (...) {
        }
    }
    QJsonObject reply = co_await request;
    s->step("service");
    co_return reply;
}

// The service said no: nothing of this attempt was started.
QCoro::Task<> endRefused(Core s, const Attempt& a, const QJsonObject& reply) {
    if (!s->shown())
        co_return;
    if (a.leavingOtherLine)
        co_await restoreLocalNetwork(s);
    s->keepConnected = false;
    s->vpnState = VpnState::disconnected;
    s->redraw();
    const QString error = reply::textOf(reply.value(QLatin1String("error")));
    s->toast(error.isEmpty() ? kRefused : error);
}

// The exit address to compare the new path with: the one seen without any tunnel or proxy of
// ours. Measured through a connection of ours, the old line's exit would be the baseline: a
// switch to a line that carries nothing would pass, and the same line again would fail.
QCoro::Task<Address> measureBaseline(Core s, Attempt& a) {
    if (a.oldRunning) {
        if (s->baselineIp && !s->baselineIp->isEmpty()) { // kept from before that connection
            s->step("baseline");
            co_return s->baselineIp;
        }
        // Adopted from an earlier run, or measured nothing then: nobody saw the exit without it.
        co_await restoreLocalNetwork(s);
        a.oldRunning = false;
    }
    const QString echoUrl = serviceEchoUrl();
    Address baseline = co_await probeExitIp(echoUrl);
    s->step("baseline");
    co_return baseline;
}

// A proxy-only line: the fallback is the whole bring-up, and it checks its own exit.
QCoro::Task<Outcome> bringUpProxyOnly(Core s, const Attempt& a, const Offer& offer, Address baseline) {
    if (a.oldRunning) {
        // Leaving a connection that may run a tunnel (beside a fallback, or adopted without
        // knowing which): the proxy does not replace it, and it would otherwise keep carrying
        // everything but the browser's traffic through the line just released.
        co_await restoreLocalNetwork(s);
    }
    Outcome out;
    if (s->signedOut)
        co_return out;
    forgetOtherLine(a);
    // the fallback switch cleans up after itself whatever happens once its proxy started
    const FallbackResult fallback = co_await useFallback(s, offer.fallback, baseline);
    out.up = fallback.works;
    out.startFailed = !fallback.started;
    out.startMessage = fallback.startMessage;
    out.throughFallback = out.up;
    s->step("fallback");
    if (!out.up) {
        co_await restoreLocalNetwork(s);
        s->toast(kFallbackNotStarted);
    }
    co_return out;
}

// The WireGuard tunnel: its component first, then the host starts it.
QCoro::Task<Outcome> bringUpTunnel(Core s, Attempt& a, const Offer& offer) {
    co_await s->hooks.ensureComponent(false);
    s->step("component");
    if (s->viaProxy || (a.oldRunning && !s->modeKnown)) {
        // Leaving a fallback connection (or one that may be): its proxy and the system proxy
        // would otherwise keep carrying the browser's traffic past the new tunnel.
        co_await restoreLocalNetwork(s);
    }
    if (s->signedOut)
        co_return Outcome{}; // nothing starts for a user who is gone
    a.hostTouched = true;
    forgetOtherLine(a);
    Outcome out;
    const VpnResult started = co_await Vpn::connect(offer.conf);
    out.up = started.ok;
    out.startMessage = started.message;
    if (!out.up) // a tunnel that came up late, or despite the reported failure, still counts
        out.up = statusSaysConnected(co_await Vpn::status());
    out.startFailed = !out.up;
    s->step("tunnel");
    co_return out;
}

// Does traffic leave through the tunnel? If not, the fallback gets its chance; if that fails
// too, nothing of ours is left running.
QCoro::Task<Outcome> verifyOrFallback(Core s, const Offer& offer, Address baseline, Outcome out) {
    bool works = out.up && co_await tunnelWorks(s, baseline);
    s->step("exit_check");
    if (!works && offer.hasFallback() && !s->signedOut) {
        s->toast(kSwitchingToFallback);
        const FallbackResult fallback = co_await useFallback(s, offer.fallback, baseline);
        works = fallback.works;
        out.startFailed = !fallback.started;
        out.startMessage = fallback.startMessage;
        out.up = works;
        out.throughFallback = works;
        s->step("fallback");
    }
    if (!works) {
        co_await restoreLocalNetwork(s);
        out.up = false;
        out.throughFallback = false;
        s->toast(kNotVerified);
    }
    co_return out;
}

// Record how the attempt ended: the controller's members, the stored line, the state shown.
void commit(const Core& s, const Attempt& a, const Address& baseline, const Outcome& out) {
    if (out.up && out.throughFallback)
        s->toast(kFallbackUp);
    s->baselineIp = out.up ? baseline : std::nullopt;
    s->modeKnown = true; // what runs now is this attempt's, or nothing
    s->checkFailures = 0;
    s->keepConnected = out.up;
    if (out.up)
        s->healAttempts = 0;
    s->connectedAtMs = out.up ? std::optional<qint64>(QDateTime::currentMSecsSinceEpoch()) : std::nullopt;
    if (!out.up)
        s->exitIp.reset();
    Store::setNode(out.up ? std::optional<QString>(a.nodeId) : std::nullopt);
    s->step("stored");
    if (!s->shown())
        return;
    s->vpnState = out.up ? VpnState::connected : VpnState::disconnected;
    s->redraw();
    // The start's own reason, when the start itself failed; a line that came up but did not pass
    // its check has been told already.
    if (!out.up && out.startFailed)
        s->toast(out.startMessage.value_or(kStartFailed));
    // Named for what happened: "connected" only when the line is up.
    s->event(out.up ? QStringLiteral("connected") : QStringLiteral("connect_failed"),
             {{QStringLiteral("node"), a.nodeId},
              {QStringLiteral("up"), out.up},
              {QStringLiteral("viaProxy"), s->viaProxy}});
}

// The user signed out while this attempt ran: what it brought up goes down again, and neither
// the line nor the connection is remembered for them.
QCoro::Task<> endSignedOut(Core s, const Attempt& a, const Outcome& out) {
    s->keepConnected = false;
    if (out.up || a.hostTouched || a.leavingOtherLine)
        co_await restoreLocalNetwork(s);
    s->step("signed_out");
}

// An error on the way: whatever of this attempt (or of the line it released) may run on the
// host must not outlive it.
QCoro::Task<> endFailed(Core s, const Attempt& a, QString toast) {
    s->keepConnected = false;
    if (a.hostTouched || a.leavingOtherLine)
        co_await restoreLocalNetwork(s);
    if (!s->shown())
        co_return;
    s->vpnState = VpnState::disconnected;
    s->redraw();
    s->toast(toast);
}

} // namespace

QCoro::Task<> connect(Core s, QString nodeId, Caller caller) {
    if (!s->mayStartFlow(caller))
        co_return;
    if (!s->active()) {
        s->keepConnected = false;
        s->tab = Page::Purchase;
        s->redraw();
        co_return;
    }
    Attempt a = begin(s, nodeId);
    std::optional<QString> errorToast;
    try {
        const QJsonObject reply = co_await releaseAndRequest(s, a);
        if (s->signedOut) {
            co_await endSignedOut(s, a, {});
        } else if (reply::isOk(reply)) {
            const Offer offer = offerFrom(reply);
            const Address baseline = co_await measureBaseline(s, a);
            Outcome out;
            if (offer.proxyOnly) {
                out = co_await bringUpProxyOnly(s, a, offer, baseline);
            } else {
                out = co_await bringUpTunnel(s, a, offer);
                out = co_await verifyOrFallback(s, offer, baseline, std::move(out));
            }
            if (s->signedOut)
                co_await endSignedOut(s, a, out);
            else
                commit(s, a, baseline, out);
        } else {
            co_await endRefused(s, a, reply);
        }
    } catch (const KernelError& e) {
        errorToast = e.message();
    } catch (...) {
        errorToast = kUnexpected;
    }
    if (errorToast)
        co_await endFailed(s, a, *errorToast);
    if (s->shown()) {
        s->busy = false;
        s->redraw();
    }
}

} // namespace kes::shell
