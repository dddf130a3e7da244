// Self-healing: reconnect a connection the user wants kept, moving to another line from the
// second attempt on, and give up after three failures in a row.
#include "app/shell/shell_flows.h"

#include "app/services/precise_timer.h"
#include "app/services/vpn.h"
#include "app/shell/heal_decision.h"
#include "app/shell/status_mapping.h"
#include "app/timing.h"

namespace kes::shell {

namespace {

const QString kGaveUp = QStringLiteral("自动重连多次失败，已恢复本地网络，请手动切换线路");

QCoro::Task<> giveUp(Core s) {
    s->healAttempts = 0;
    s->keepConnected = false;
    co_await disconnect(s, Caller::heal);
    s->toast(kGaveUp);
    s->event(QStringLiteral("heal_gave_up"));
}

// Clears `healing` however the attempt ends; end() clears it early, before the last redraw.
struct HealingScope {
    Core s;
    explicit HealingScope(Core core) : s(std::move(core)) { s->healing = true; }
    ~HealingScope() { end(); }
    void end() { s->healing = false; }
};

} // namespace

QCoro::Task<> heal(Core s, QString reason) {
    if (s->healing || s->busy)
        co_return;
    if (!s->currentId || !s->keepConnected) {
        s->keepConnected = false;
        co_await disconnect(s, Caller::heal);
        co_return;
    }
    if (healExhausted(s->healAttempts)) {
        co_await giveUp(s);
        co_return;
    }
    const QString current = *s->currentId;
    HealingScope scope(s);
    s->redraw();
    bool failed = false;
    try {
        s->toast(reason + QStringLiteral("，正在自动重连…"));
        s->event(QStringLiteral("heal"),
                 {{QStringLiteral("reason"), reason}, {QStringLiteral("attempt"), s->healAttempts + 1}});
        co_await Vpn::disconnect();
        s->viaProxy = false;
        co_await pauseFor(time::scaled(timing::kHealPause));
        if (!s->shown())
            co_return;
        const std::optional<QString> other =
            s->healAttempts > 0 ? fastestNode(*s, current) : std::optional<QString>();
        const QString target = healTarget(current, s->healAttempts, other);
        co_await connect(s, target, Caller::heal);
        const HealOutcome out = afterHealAttempt(s->keepConnected, s->healAttempts);
        if (out.giveUp) {
            co_await giveUp(s);
        } else {
            s->healAttempts = out.attempts;
            if (out.attempts > 0)
                s->keepConnected = true; // the next tick, finding the tunnel down, tries again
        }
    } catch (...) {
        failed = true;
    }
    if (failed)
        ++s->healAttempts;
    scope.end();
    s->redraw(); // shows the attempt over
}

QCoro::Task<> reviveIfDead(Core s) {
    if (s->healing || s->busy)
        co_return;
    const std::optional<QString> status = co_await Vpn::queryStatus();
    if (!status || !s->shown() || s->busy)
        co_return;
    if (statusSaysConnected(*status)) {
        const Address baseline = s->baselineIp;
        const bool works = co_await tunnelWorks(s, baseline);
        s->event(QStringLiteral("resume_check"), {{QStringLiteral("passed"), works}});
        if (!works) {
            const QString reason = QStringLiteral("线路中断");
            co_await heal(s, reason);
        }
        co_return;
    }
    const QString reason = QStringLiteral("隧道已断开");
    co_await heal(s, reason);
}

} // namespace kes::shell
