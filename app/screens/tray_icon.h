#pragma once
// The icon in the system tray while the program runs (Qt's QSystemTrayIcon: the Windows
// notification area, a StatusNotifierItem on Linux desktops): its look, tooltip and menu follow
// the frame's connection (tray_menu.h has the rules); a left click shows and raises the window.
// With "最小化到托盘" closing the window hides it instead, the first time with a message.
// Without a QApplication (tests, the screenshot tool) there is no tray and it does nothing.
#include "app/services/preferences.h"
#include "app/shell/shell_state.h"
#include "app/shell/tray_menu.h"

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqml.h>
#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace kes {

class TrayIcon : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // The signed-in frame's controller, or null (the login screen).
    Q_PROPERTY(kes::ShellState* shell READ shell WRITE setShell NOTIFY shellChanged)
    Q_PROPERTY(QQuickWindow* window READ window WRITE setWindow NOTIFY windowChanged)
    Q_PROPERTY(bool available READ available CONSTANT)
    Q_PROPERTY(QString toolTip READ toolTip NOTIFY redrawn)

  public:
    explicit TrayIcon(QObject* parent = nullptr);
    ~TrayIcon() override;

    ShellState* shell() const { return shell_; }
    void setShell(ShellState* shell);
    QQuickWindow* window() const { return window_; }
    void setWindow(QQuickWindow* window);
    bool available() const { return icon_ != nullptr; }
    QString toolTip() const;

    // Shows the window from hidden or minimised and brings it to the front.
    Q_INVOKABLE void showWindow();

  signals:
    void shellChanged();
    void windowChanged();
    void redrawn();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    TrayInput input() const;
    void scheduleRedraw();
    void redraw();
    void perform(const TrayEntry& entry);

    QPointer<ShellState> shell_;
    QPointer<QQuickWindow> window_;
    QList<QMetaObject::Connection> shellWatch_;
    Preferences prefs_;
    std::unique_ptr<QMenu> menu_;
    QSystemTrayIcon* icon_ = nullptr;
    QTimer redrawSoon_;
    TrayInput shown_;
    QList<TrayEntry> menuShown_;
    bool told_ = false; // the hidden-window message, once a run
};

} // namespace kes
