// One status tick: keep the shown state in step with the host, run the exit check on every
// fifth tick while connected, and hand a broken connection to self-healing.
#include "app/shell/shell_flows.h"

#include "app/services/vpn.h"
#include "app/shell/heal_decision.h"
#include "app/shell/status_mapping.h"
#include "app/timing.h"

namespace kes::shell {

QCoro::Task<> syncVpnStatus(Core s) {
    if (s->busy)
        co_return;
    const quint64 generation = s->generation;
    const QString status = co_await Vpn::status();
    // A connect or disconnect that began meanwhile owns the state now.
    if (!s->shown() || s->busy || s->generation != generation)
        co_return;
    const VpnState mapped = vpnStateFromStatus(status);
    if (mapped != s->vpnState) {
        s->vpnState = mapped;
        s->redraw();
    }

    if (mapped == VpnState::connected) {
        if (++s->checkTicks < timing::kExitCheckEveryTicks)
            co_return;
        s->checkTicks = 0;
        const Address baseline = s->baselineIp;
        const bool passed = co_await tunnelWorks(s, baseline);
        if (!s->shown() || s->busy || s->generation != generation)
            co_return;
        const int inRow = passed ? 0 : s->checkFailures + 1;
        const ExitCheckOutcome out = afterExitCheck(passed, s->checkFailures, s->keepConnected);
        s->checkFailures = out.failures;
        if (passed) // the line carries again: earlier failed reconnects no longer count
            s->healAttempts = 0;
        s->event(QStringLiteral("exit_check"),
                 {{QStringLiteral("passed"), passed}, {QStringLiteral("failures"), inRow}});
        if (out.action == GuardAction::heal)
            heal(s, QStringLiteral("线路中断"));
        else if (out.action == GuardAction::disconnect)
            co_await disconnect(s, Caller::guard);
        co_return;
    }

    s->checkFailures = 0;
    s->checkTicks = 0;
    s->viaProxy = false;
    s->exitIp.reset();
    s->connectedAtMs.reset();
    if (healOnTunnelLoss(s->keepConnected, s->currentId.has_value()))
        heal(s, QStringLiteral("隧道已断开"));
}

} // namespace kes::shell
