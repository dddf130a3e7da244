#pragma once
// The main window around the library's root: title, place and size, the title bar's theme, and
// visibility from the first drawn frame on.
#include "host/platform/platform.h"

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <functional>

namespace kes::host {

inline constexpr int kWindowX = 10;
inline constexpr int kWindowY = 10;
inline constexpr int kWindowWidth = 1280;
inline constexpr int kWindowHeight = 720;

class HostWindow final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
  public:
    HostWindow(QQuickWindow* window, UserRegistry& registry);
    ~HostWindow() override;

    // Shows the window; it is seen only once its first frame is drawn, when `onFirstFrame` runs.
    // `hidden`: the window is hidden once that frame is drawn (the tray's icon shows it later,
    // at once, as it is drawn already).
    void show(std::function<void()> onFirstFrame = {}, bool hidden = false);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

  private slots:
    // The title bar follows the library's look (its root's `darkLook`), or, from a library
    // without one, the system's app theme.
    void applyTheme();

  private:
    QPointer<QQuickWindow> window_;
    UserRegistry& registry_;
};

} // namespace kes::host
