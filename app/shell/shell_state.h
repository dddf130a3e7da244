#pragma once
// The controller of the signed-in frame: owns the user record, the lines, the measurements, the
// current line and the connection state, and offers the frame's actions. The QML pages bind to
// its properties and call its invokables; the flows themselves live in their own files and
// work on the shared ShellCore, so they may finish safely after the frame is gone.
#include "app/shell/kernel_progress.h"
#include "app/shell/shell_core.h"
#include "app/shell/toast_queue.h"

#include <QObject>
#include <QTimer>
#include <QVariantList>
#include <QVariantMap>

namespace kes {

class ShellState : public QObject {
    Q_OBJECT
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY changed)
    Q_PROPERTY(QVariantMap me READ me NOTIFY changed)
    Q_PROPERTY(QVariantList nodes READ nodes NOTIFY changed)
    Q_PROPERTY(QVariantMap pings READ pings NOTIFY changed)
    Q_PROPERTY(QVariantMap probes READ probes NOTIFY changed)
    Q_PROPERTY(QString currentId READ currentId NOTIFY changed)
    Q_PROPERTY(kes::VpnState vpnState READ vpnState NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(bool autoMode READ autoMode WRITE setAutoMode NOTIFY changed)
    Q_PROPERTY(bool pinging READ pinging NOTIFY changed)
    Q_PROPERTY(bool keepConnected READ keepConnected NOTIFY changed)
    Q_PROPERTY(bool healing READ healing NOTIFY changed)
    Q_PROPERTY(bool viaProxy READ viaProxy NOTIFY changed)
    Q_PROPERTY(bool active READ active NOTIFY changed)
    Q_PROPERTY(QString fastestNodeId READ fastestNodeId NOTIFY changed)
    Q_PROPERTY(kes::ToastQueue* toasts READ toasts CONSTANT)
    Q_PROPERTY(kes::KernelProgress* kernelProgress READ kernelProgress CONSTANT)
  public:
    // Without hooks the real component downloads and line measurement are used.
    explicit ShellState(QObject* parent = nullptr);
    ShellState(ShellHooks hooks, QObject* parent);
    ~ShellState() override;

    // The frame is shown: lifecycle notifications, a refresh, the 6 s status timer.
    Q_INVOKABLE void start();
    // The frame is gone: the timer and notifications end; running flows finish without
    // touching the screen.
    Q_INVOKABLE void stop();

    Q_INVOKABLE void refresh();
    Q_INVOKABLE void refreshNodes();
    Q_INVOKABLE void toggleConnect();
    Q_INVOKABLE void pick(const QString& nodeId);
    Q_INVOKABLE void pingAll();
    Q_INVOKABLE void toast(const QString& text);
    // The application came back to the foreground.
    Q_INVOKABLE void applicationResumed();
    // Sign-out begins: the connection is no longer to be kept.
    Q_INVOKABLE void releaseConnection();

    int tab() const { return core_->tab; }
    void setTab(int tab);
    QVariantMap me() const;
    QVariantList nodes() const;
    QVariantMap pings() const;
    QVariantMap probes() const;
    QString currentId() const { return core_->currentId.value_or(QString()); }
    VpnState vpnState() const { return core_->vpnState; }
    bool busy() const { return core_->busy; }
    bool autoMode() const { return core_->autoMode; }
    void setAutoMode(bool on);
    bool pinging() const { return core_->pinging; }
    bool keepConnected() const { return core_->keepConnected; }
    bool healing() const { return core_->healing; }
    bool viaProxy() const { return core_->viaProxy; }
    bool active() const { return core_->active(); }
    QString fastestNodeId() const;
    ToastQueue* toasts() { return &toasts_; }
    // The component dialog: open while a tunnel component downloads.
    KernelProgress* kernelProgress() { return &kernelProgress_; }
    bool isAlive() const { return core_->alive; }

    // The shared state, for the flows, kesctl and tests.
    const Core& core() const { return core_; }

  signals:
    void changed();       // redraw
    void loginRequired(); // the user record cannot be loaded
    void flowEvent(const QString& kind, const QJsonObject& fields);

  private slots:
    void onApplicationState(Qt::ApplicationState state);

  private:
    Core core_;
    ToastQueue toasts_;
    KernelProgress kernelProgress_;
    QTimer statusTimer_;
    Qt::ApplicationState lastAppState_ = Qt::ApplicationActive;
    bool lifecycleBound_ = false;
};

// The real component downloads and line measurement (shell_wiring.cpp).
ShellHooks defaultShellHooks(ShellState& owner);

} // namespace kes
