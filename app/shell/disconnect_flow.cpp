// Taking the client off its line: up to two tries, each confirmed by the host's status, and the
// line released at the service once the stop is confirmed.
#include "app/shell/shell_flows.h"

#include "app/services/api.h"
#include "app/services/precise_timer.h"
#include "app/services/store.h"
#include "app/services/vpn.h"
#include "app/shell/status_mapping.h"
#include "app/timing.h"

namespace kes::shell {

namespace {

// One try: the host says it stopped, or its status no longer says connected. A status query
// that fails confirms nothing. The stop call's message comes along either way.
QCoro::Task<VpnResult> stopOnce() {
    VpnResult stop = co_await Vpn::disconnect();
    if (stop)
        co_return stop;
    const std::optional<QString> status = co_await Vpn::queryStatus();
    stop.ok = status && !statusSaysConnected(*status);
    co_return stop;
}

} // namespace

QCoro::Task<> disconnect(Core s, Caller caller) {
    if (!s->mayStartFlow(caller))
        co_return;
    s->keepConnected = false;
    const std::optional<QString> remembered = s->currentId;
    s->busy = true;
    s->vpnState = VpnState::disconnecting;
    ++s->generation;
    s->redraw();
    s->event(QStringLiteral("disconnect"));

    VpnResult stop;
    for (int attempt = 0; attempt < timing::kDisconnectTries && !stop; ++attempt) {
        if (attempt > 0) {
            co_await pauseFor(time::scaled(timing::kDisconnectRetryPause));
        }
        stop = co_await stopOnce();
    }
    const bool stopped = stop.ok;
    // The message of the last stop call.
    const std::optional<QString> stopError = stop.message;

    if (!s->shown())
        co_return;
    if (stopped) {
        s->vpnState = VpnState::disconnected;
        s->busy = false;
        s->redraw();
        s->viaProxy = false;
        s->exitIp.reset();
        s->connectedAtMs.reset();
        Store::setNode(std::nullopt);
        if (remembered)
            s->release.emplace(
                Api::disconnectNode(*remembered)); // not waited for; its failure changes nothing
        s->event(QStringLiteral("disconnected"), {{QStringLiteral("stopped"), true}});
        co_return;
    }
    s->vpnState = VpnState::connected;
    s->busy = false;
    s->redraw();
    s->toast(stopError.value_or(QStringLiteral("停止未生效，请再点一次「断开」")));
    // Named for what happened: the connection stays.
    s->event(QStringLiteral("disconnect_failed"), {{QStringLiteral("stopped"), false}});
}

} // namespace kes::shell
