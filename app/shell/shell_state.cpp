#include "app/shell/shell_state.h"

#include "app/services/precise_timer.h"
#include "app/shell/shell_flows.h"
#include "app/timing.h"

#include <QCoreApplication>
#include <QMetaMethod>

namespace kes {

bool ShellCore::active() const {
    return me && me->value(QLatin1String("active")) == QJsonValue(true);
}

void ShellCore::redraw() {
    if (alive && view)
        emit view->changed();
}

void ShellCore::toast(const QString& text) {
    if (alive && view)
        view->toasts()->push(text);
}

void ShellCore::event(const QString& kind, const QJsonObject& fields) {
    if (alive && view)
        emit view->flowEvent(kind, fields);
}

void ShellCore::loginRequired() {
    if (alive && view)
        emit view->loginRequired();
}

ShellState::ShellState(QObject* parent) : QObject(parent), core_(std::make_shared<ShellCore>()) {
    core_->view = this;
    core_->hooks = defaultShellHooks(*this);
    makePrecise(statusTimer_, false);
    statusTimer_.setInterval(time::scaled(timing::kStatusTick));
    connect(&statusTimer_, &QTimer::timeout, this, [core = core_] { shell::syncVpnStatus(core); });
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
    shell::refresh(core_);
    statusTimer_.start();
}

void ShellState::stop() {
    core_->alive = false;
    statusTimer_.stop();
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

void ShellState::releaseConnection() {
    core_->keepConnected = false;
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

void ShellState::setTab(int tab) {
    if (tab < 0 || tab > 5 || tab == core_->tab)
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

QVariantMap ShellState::me() const {
    return core_->me ? core_->me->toVariantMap() : QVariantMap();
}

QVariantList ShellState::nodes() const {
    QVariantList out;
    for (const QJsonObject& n : core_->nodes.json())
        out << n.toVariantMap();
    return out;
}

QVariantMap ShellState::pings() const {
    QVariantMap out;
    for (auto it = core_->pings.begin(); it != core_->pings.end(); ++it)
        out.insert(it.key(), it.value() ? QVariant(*it.value()) : QVariant());
    return out;
}

QVariantMap ShellState::probes() const {
    QVariantMap out;
    for (auto it = core_->probes.begin(); it != core_->probes.end(); ++it) {
        if (!it.value()) {
            out.insert(it.key(), QVariant());
            continue;
        }
        out.insert(it.key(), QVariantMap{{QStringLiteral("mbps"), it.value()->mbps},
                                         {QStringLiteral("latencyMs"), it.value()->latencyMs}});
    }
    return out;
}

QString ShellState::fastestNodeId() const {
    return shell::fastestNode(*core_).value_or(QString());
}

} // namespace kes
