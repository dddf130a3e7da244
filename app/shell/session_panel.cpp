#include "app/shell/session_panel.h"

#include "app/services/precise_timer.h"
#include "app/services/steady_ms.h"
#include "app/services/vpn.h"
#include "app/timing.h"

#include <QDateTime>
#include <QPointer>

namespace kes {

SessionPanel::Sources SessionPanel::realSources() {
    return {[]() { return Vpn::stats(); }, [] { return QDateTime::currentMSecsSinceEpoch(); }, steadyMs};
}

SessionPanel::SessionPanel(Core core, Sources sources, QObject* parent)
    : QObject(parent), core_(std::move(core)), sources_(std::move(sources)) {
    makePrecise(timer_, false);
    timer_.setInterval(time::scaled(timing::kSessionFiguresTick));
    connect(&timer_, &QTimer::timeout, this, &SessionPanel::tick);
}

void SessionPanel::setOnScreen(bool on) {
    if (on == onScreen_)
        return;
    onScreen_ = on;
    emit onScreenChanged();
    sync();
}

void SessionPanel::sync() {
    const ShellCore& c = *core_;
    if (c.vpnState != VpnState::connected) {
        timer_.stop();
        forget();
        return;
    }
    if (!session::wantsFigures(onScreen_ && c.alive, c.vpnState, c.busy)) {
        timer_.stop(); // the figures stay as they were until the card is seen again
        return;
    }
    if (!timer_.isActive()) {
        timer_.start();
        tick(); // at once, not a second late
    }
}

void SessionPanel::tick() {
    if (!asking_)
        ask();
    show();
}

QCoro::Task<> SessionPanel::ask() {
    asking_ = true;
    const quint64 session = session_;
    QPointer<SessionPanel> self(this);
    std::optional<vpn::SessionStats> stats = co_await sources_.fetch();
    if (!self)
        co_return;
    asking_ = false;
    if (session != session_ || core_->vpnState != VpnState::connected)
        co_return;
    take(stats, sources_.steadyMs());
    show();
}

void SessionPanel::take(const std::optional<vpn::SessionStats>& stats, qint64 atMs) {
    hostStartedSec_ = stats ? stats->startedSec : std::nullopt;
    counters_ = stats && stats->received && stats->sent;
    if (!counters_) {
        last_.reset();
        rates_.reset();
        return;
    }
    const session::Sample now{atMs, *stats->received, *stats->sent};
    if (last_ && now.atMs <= last_->atMs)
        return; // two answers within the same instant: the first one's rate stands
    if (last_)
        rates_ = session::ratesBetween(*last_, now); // none after counters started anew
    last_ = now;
}

void SessionPanel::show() {
    const ShellCore& c = *core_;
    Texts t;
    const std::optional<qint64> start = session::sessionStartMs(c.connectedAtMs, hostStartedSec_);
    t.shown = c.vpnState == VpnState::connected;
    if (t.shown) {
        if (start)
            t.time = session::durationText((sources_.wallMs() - *start) / 1000);
        t.exit = c.exitIp.value_or(QString());
        t.hasRates = counters_ && last_;
        if (t.hasRates) {
            const session::Rates r = rates_.value_or(session::Rates{});
            t.down = session::rateText(r.down);
            t.up = session::rateText(r.up);
            t.downTotal = session::amountText(last_->received);
            t.upTotal = session::amountText(last_->sent);
        } else if (c.viaProxy) {
            t.channel = QStringLiteral("TCP 备用通道");
        }
    }
    if (t == texts_)
        return;
    texts_ = std::move(t);
    emit changed();
}

void SessionPanel::forget() {
    ++session_;
    hostStartedSec_.reset();
    last_.reset();
    rates_.reset();
    counters_ = false;
    show();
}

} // namespace kes
