#include "app/shell/shell_state.h"

#include "app/platform/freed_memory.h"
#include "app/services/precise_timer.h"
#include "app/services/system_events.h"
#include "app/shell/flow_log.h"
#include "app/shell/shell_flows.h"
#include "app/timing.h"

#include <QCoreApplication>
#include <QMetaMethod>

namespace kes {

bool ShellCore::active() const {
    return me && me->value(QLatin1String("active")) == QJsonValue(true);
}

const LineMeasures& ShellCore::measuresNow() {
    if (!measures.madeFrom(nodes, pings, probes))
        measures = LineMeasures(nodes, pings, probes);
    return measures;
}

void ShellCore::redraw() {
    if (alive && view)
        view->publish();
}

void ShellCore::toast(const QString& text) {
    if (alive && view)
        view->toasts()->push(text);
}

void ShellCore::event(const QString& kind, const QJsonObject& fields) {
    logFlowEvent(*this, kind, fields);
    if (alive && view)
        emit view->flowEvent(kind, fields);
}

void ShellCore::goLogin() {
    if (alive && view)
        view->goLogin();
}

ShellState::ShellState(QObject* parent)
    : QObject(parent), core_(std::make_shared<ShellCore>()), user_(UserRecord::from(std::nullopt)),
      session_(core_, SessionPanel::realSources()) {
    core_->view = this;
    visibleLines_.setSourceModel(&lines_);
    homeLines_.setLimit(4);
    homeLines_.setSourceModel(&visibleLines_);
    core_->hooks = defaultShellHooks(*this);
    makePrecise(statusTimer_, false);
    statusTimer_.setInterval(time::scaled(timing::kStatusTick));
    connect(&statusTimer_, &QTimer::timeout, this, [core = core_] { shell::syncVpnStatus(core); });
    connect(&SystemEvents::instance(), &SystemEvents::systemChanged, this, &ShellState::systemChanged);
}

ShellState::ShellState(ShellHooks hooks, QObject* parent) : ShellState(parent) {
    ShellHooks defaults = std::move(core_->hooks);
    core_->hooks = std::move(hooks);
    if (!core_->hooks.ensureComponent)
        core_->hooks.ensureComponent = std::move(defaults.ensureComponent);
    if (!core_->hooks.measure)
        core_->hooks.measure = std::move(defaults.measure);
    if (!core_->hooks.choose)
        core_->hooks.choose = std::move(defaults.choose);
}

ShellState::~ShellState() {
    stop();
}

void ShellState::start() {
    core_->alive = true;
    QCoreApplication* app = QCoreApplication::instance();
    // Only a GUI application reports its state; a headless one never resumes.
    if (app && !lifecycleBound_ &&
        app->metaObject()->indexOfSignal("applicationStateChanged(Qt::ApplicationState)") >= 0) {
        lifecycleBound_ = QObject::connect(app, SIGNAL(applicationStateChanged(Qt::ApplicationState)), this,
                                           SLOT(onApplicationState(Qt::ApplicationState)));
    }
    shell::startupRefresh(core_);
    statusTimer_.start();
}

void ShellState::stop() {
    core_->alive = false;
    statusTimer_.stop();
    session_.sync();
    if (lifecycleBound_) {
        QObject::disconnect(QCoreApplication::instance(),
                            SIGNAL(applicationStateChanged(Qt::ApplicationState)), this,
                            SLOT(onApplicationState(Qt::ApplicationState)));
        lifecycleBound_ = false;
    }
    toasts_.clear();
}

void ShellState::onApplicationState(Qt::ApplicationState state) {
    const bool resumed = state == Qt::ApplicationActive && lastAppState_ != Qt::ApplicationActive;
    lastAppState_ = state;
    if (resumed)
        applicationResumed();
}

void ShellState::applicationResumed() {
    if (core_->alive && core_->keepConnected && !core_->busy)
        shell::reviveIfDead(core_);
}

void ShellState::systemChanged(vpn::SystemChange change) {
    if (!core_->alive)
        return;
    core_->event(QStringLiteral("system_changed"),
                 {{QStringLiteral("reason"), QString::fromLatin1(vpn::systemChangeName(change))}});
    // A tunnel that carried traffic before the machine slept or its network moved may carry
    // none now: checked at once, not at the next tick.
    applicationResumed();
}

void ShellState::releaseConnection() {
    core_->keepConnected = false;
}

void ShellState::logout() {
    shell::logout(core_);
}

void ShellState::goLogin() {
    if (!core_->alive)
        return;
    stop();
    emit loginRequired(); // last: the frame, and this object with it, may be gone after it
}

void ShellState::refresh() {
    shell::refresh(core_);
}
void ShellState::refreshNodes() {
    shell::refreshNodes(core_);
}
void ShellState::toggleConnect() {
    shell::toggleConnect(core_);
}
void ShellState::pick(const QString& nodeId) {
    shell::pick(core_, nodeId);
}
void ShellState::pingAll() {
    shell::pingAll(core_);
}
void ShellState::toast(const QString& text) {
    core_->toast(text);
}

void ShellState::openUpdateDialog() {
    if (!core_->alive || updateDialogOpen_)
        return;
    updateDialogOpen_ = true;
    emit updateDialogOpenChanged();
    emit updateDialogRequested();
}

void ShellState::updateDialogClosed() {
    if (!updateDialogOpen_)
        return;
    updateDialogOpen_ = false;
    emit updateDialogOpenChanged();
}

void ShellState::setTab(Page tab) {
    if (static_cast<int>(tab) < 0 || static_cast<int>(tab) >= kPageCount || tab == core_->tab)
        return;
    core_->tab = tab;
    core_->redraw();
}

void ShellState::setAutoMode(bool on) {
    if (on == core_->autoMode)
        return;
    core_->autoMode = on;
    core_->redraw();
}

void ShellState::echoAnswered(const QString& host, std::optional<double> ms) {
    if (!core_->pinging || !core_->echoesPending.remove(host))
        return; // not this measurement's, or already in
    core_->echoesSoFar.insert(host, ms);
    // Echoes come in bursts: one redraw for those of one turn of the event loop.
    if (publishQueued_)
        return;
    publishQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        publishQueued_ = false;
        publish();
    });
}

void ShellState::publish() {
    const ShellCore& c = *core_;
    Shown& was = shown_;

    if (c.tab != was.tab) {
        was.tab = c.tab;
        emit tabChanged();
    }

    if (c.me != was.me) {
        was.me = c.me;
        user_ = UserRecord::from(c.me);
        emit accountChanged();
    }

    // The choice is made again only for other lines or other measurements.
    const bool newLines = !c.nodes.isSharedWith(was.nodes);
    const bool newMeasurements = !c.pings.isSharedWith(was.pings) || !c.probes.isSharedWith(was.probes);
    const bool linesMoved = lines_.setLines(c.nodes);
    if (c.echoesSoFar.isEmpty()) {
        lines_.setMeasurements(c.pings, c.probes);
    } else {
        // the echoes of the running measurement over the last one's, for display only
        PingMap shownPings = c.pings;
        for (auto it = c.echoesSoFar.cbegin(); it != c.echoesSoFar.cend(); ++it)
            shownPings.insert(it.key(), it.value());
        lines_.setMeasurements(shownPings, c.probes);
    }
    lines_.setPending(c.echoesPending);
    bool measurementsMoved = newMeasurements || c.pinging != was.pinging;
    if (newLines || newMeasurements) {
        const std::optional<QString> fastest = shell::fastestNode(*core_);
        measurementsMoved = measurementsMoved || fastest != was.fastest;
        was.fastest = fastest;
    }
    was.nodes = c.nodes;
    was.pings = c.pings;
    was.probes = c.probes;
    was.pinging = c.pinging;
    lines_.setFastest(was.fastest);
    lines_.setCurrent(c.currentId);
    const LineSummary current = lineSummaryAt(lines_, lines_.currentRow());
    const LineSummary fastest = lineSummaryAt(lines_, lines_.fastestRow());
    const bool currentMoved = current != currentLine_;
    const bool fastestMoved = fastest != fastestLine_;
    currentLine_ = current;
    fastestLine_ = fastest;
    if (linesMoved) {
        emit linesChanged();
        // The old list is gone once the views have taken the new one; with thousands of lines
        // its memory would otherwise stay resident.
        QTimer::singleShot(0, this, [] { platform::returnFreedMemory(); });
    }
    if (measurementsMoved)
        emit measurementsChanged();
    if (currentMoved)
        emit currentLineChanged();
    if (fastestMoved)
        emit fastestLineChanged();

    if (c.currentId != was.currentId || c.vpnState != was.vpnState || c.busy != was.busy ||
        c.healing != was.healing || c.viaProxy != was.viaProxy) {
        was.currentId = c.currentId;
        was.vpnState = c.vpnState;
        was.busy = c.busy;
        was.healing = c.healing;
        was.viaProxy = c.viaProxy;
        emit connectionChanged();
        session_.sync();
    }

    if (c.autoMode != was.autoMode || c.keepConnected != was.keepConnected) {
        was.autoMode = c.autoMode;
        was.keepConnected = c.keepConnected;
        emit flagsChanged();
    }
}

} // namespace kes
