#pragma once
// The controller of the signed-in frame: owns the user record, the lines, the measurements, the
// current line and the connection state, and offers the frame's actions. The QML pages bind to
// its properties and call its invokables; the flows themselves live in their own files and
// work on the shared ShellCore, so they may finish safely after the frame is gone.
#include "app/shell/connection_display.h"
#include "app/shell/kernel_progress.h"
#include "app/shell/line_filter.h"
#include "app/shell/line_model.h"
#include "app/shell/line_summary.h"
#include "app/shell/session_panel.h"
#include "app/shell/shell_core.h"
#include "app/shell/toast_queue.h"
#include "app/shell/user_record.h"
#include "channel/vpn_contract.h"

#include <QObject>
#include <QTimer>
#include <QVariantMap>

namespace kes {

class ShellState : public QObject {
    Q_OBJECT
    // The enums by their full names: the QML tooling knows them by the namespaces registered.
    Q_PROPERTY(kes::page_meta::Page tab READ tab WRITE setTab NOTIFY tabChanged FINAL)
    // account
    Q_PROPERTY(kes::UserRecord user READ user NOTIFY accountChanged FINAL)
    Q_PROPERTY(bool active READ active NOTIFY accountChanged FINAL)
    // lines: the models stay, their rows change
    Q_PROPERTY(kes::LineModel* lines READ lines CONSTANT FINAL)
    Q_PROPERTY(kes::LineFilter* visibleLines READ visibleLines CONSTANT FINAL)
    Q_PROPERTY(kes::FirstRows* homeLines READ homeLines CONSTANT FINAL)
    // the current line (visible or not) and the automatic choice's (visible) line, as values
    Q_PROPERTY(kes::LineSummary currentLine READ currentLine NOTIFY currentLineChanged FINAL)
    Q_PROPERTY(kes::LineSummary fastestLine READ fastestLine NOTIFY fastestLineChanged FINAL)
    // measurements
    Q_PROPERTY(bool pinging READ pinging NOTIFY measurementsChanged FINAL)
    Q_PROPERTY(QString fastestNodeId READ fastestNodeId NOTIFY measurementsChanged FINAL)
    // connection
    Q_PROPERTY(QString currentId READ currentId NOTIFY connectionChanged FINAL)
    Q_PROPERTY(kes::vpn_state_meta::VpnState vpnState READ vpnState NOTIFY connectionChanged FINAL)
    Q_PROPERTY(bool busy READ busy NOTIFY connectionChanged FINAL)
    Q_PROPERTY(bool healing READ healing NOTIFY connectionChanged FINAL)
    Q_PROPERTY(bool viaProxy READ viaProxy NOTIFY connectionChanged FINAL)
    Q_PROPERTY(kes::connection_display_meta::Phase phase READ phase NOTIFY connectionChanged FINAL)
    Q_PROPERTY(QString statusText READ statusText NOTIFY connectionChanged FINAL)
    Q_PROPERTY(kes::connection_display_meta::Tone statusTone READ statusTone NOTIFY connectionChanged FINAL)
    Q_PROPERTY(QString connectText READ connectText NOTIFY connectionChanged FINAL)
    Q_PROPERTY(bool connectBusy READ connectBusy NOTIFY connectionChanged FINAL)
    Q_PROPERTY(kes::SessionPanel* session READ session CONSTANT FINAL)
    // flags
    Q_PROPERTY(bool autoMode READ autoMode WRITE setAutoMode NOTIFY flagsChanged FINAL)
    Q_PROPERTY(bool keepConnected READ keepConnected NOTIFY flagsChanged FINAL)
    Q_PROPERTY(kes::ToastQueue* toasts READ toasts CONSTANT FINAL)
    Q_PROPERTY(kes::KernelProgress* kernelProgress READ kernelProgress CONSTANT FINAL)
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
    // The frame opens a fresh update dialog over everything (updateDialogRequested), one at a
    // time: while one is open (until updateDialogClosed) or the frame is gone nothing opens.
    Q_INVOKABLE void openUpdateDialog();
    // The frame's update dialog has gone.
    Q_INVOKABLE void updateDialogClosed();
    bool updateDialogOpen() const { return updateDialogOpen_; }
    // The application came back to the foreground.
    Q_INVOKABLE void applicationResumed();
    // The host saw the machine wake or its network change: the same check as on resume.
    void systemChanged(vpn::SystemChange change);
    // Sign-out begins: the connection is no longer to be kept.
    Q_INVOKABLE void releaseConnection();
    // Sign out: whatever of ours runs is stopped, the line and the session are given back to
    // the service, token and line are forgotten, and the login screen replaces the frame. A
    // connect or disconnect that runs meanwhile is not waited for: it starts nothing more,
    // takes down what it brought up and stores nothing.
    Q_INVOKABLE void logout();
    // The login screen replaces the frame (loginRequired), if the frame is still shown; the
    // frame stops first.
    Q_INVOKABLE void goLogin();

    Page tab() const { return core_->tab; }
    void setTab(Page tab);
    const UserRecord& user() const { return user_; }
    LineModel* lines() { return &lines_; }
    LineFilter* visibleLines() { return &visibleLines_; }
    FirstRows* homeLines() { return &homeLines_; }
    const LineSummary& currentLine() const { return currentLine_; }
    const LineSummary& fastestLine() const { return fastestLine_; }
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
    // The automatic choice over the lines and measurements as last shown (computed when either
    // changes, not at every read).
    QString fastestNodeId() const { return shown_.fastest.value_or(QString()); }
    Phase phase() const { return display().phase; }
    QString statusText() const { return display().statusText; }
    Tone statusTone() const { return display().statusTone; }
    QString connectText() const { return display().connectText; }
    bool connectBusy() const { return display().connectBusy; }
    ToastQueue* toasts() { return &toasts_; }
    // The home card's figures of the connected session.
    SessionPanel* session() { return &session_; }
    // The component dialog: open while a tunnel component downloads.
    KernelProgress* kernelProgress() { return &kernelProgress_; }
    bool isAlive() const { return core_->alive; }

    // The shared state, for the flows, kesctl and tests.
    const Core& core() const { return core_; }

    // A running measurement's echo for `host` is in: its lines show it at once.
    void echoAnswered(const QString& host, std::optional<double> ms);

    // Brings the properties and models up to the shared state, announcing each group that
    // changed (the flows' redraw).
    void publish();

  signals:
    void tabChanged();
    void accountChanged();      // user, active
    void linesChanged();        // a new node list with other lines
    void measurementsChanged(); // pings, probes, pinging, the automatic choice
    void connectionChanged();   // vpnState, busy, currentId, healing, viaProxy and their display
    void flagsChanged();        // autoMode, keepConnected
    void currentLineChanged();
    void fastestLineChanged();
    void loginRequired(); // the login screen is to replace the frame (goLogin)
    void updateDialogRequested();
    void updateDialogOpenChanged();
    void flowEvent(const QString& kind, const QJsonObject& fields);

  private slots:
    void onApplicationState(Qt::ApplicationState state);

  private:
    // What the properties last announced, group by group.
    struct Shown {
        Page tab = Page::Home;
        std::optional<QJsonObject> me;
        NodeList nodes;
        PingMap pings;
        ProbeMap probes;
        bool pinging = false;
        std::optional<QString> fastest;
        std::optional<QString> currentId;
        VpnState vpnState = VpnState::disconnected;
        bool busy = false;
        bool healing = false;
        bool viaProxy = false;
        bool autoMode = true;
        bool keepConnected = false;
    };
    ConnectionDisplay display() const { return connectionDisplay(core_->vpnState, core_->busy); }

    Core core_;
    Shown shown_;
    UserRecord user_;
    LineSummary currentLine_;
    LineSummary fastestLine_;
    LineModel lines_;
    LineFilter visibleLines_;
    FirstRows homeLines_;
    ToastQueue toasts_;
    bool updateDialogOpen_ = false;
    bool publishQueued_ = false;
    KernelProgress kernelProgress_;
    SessionPanel session_;
    QTimer statusTimer_;
    Qt::ApplicationState lastAppState_ = Qt::ApplicationActive;
    bool lifecycleBound_ = false;
};

// The real component downloads and line measurement (shell_wiring.cpp).
ShellHooks defaultShellHooks(ShellState& owner);

} // namespace kes
