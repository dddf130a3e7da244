#include "host/main/host_window.h"

#include "host/core/host_timing.h"
#include "host/main/title_bar_theme.h"
#include "host/platform/desktop.h"

#include <QGuiApplication>
#include <QTimer>

namespace kes::host {

HostWindow::HostWindow(QQuickWindow* window, UserRegistry& registry) : window_(window), registry_(registry) {
    window_->setTitle(QStringLiteral("红隼加速器"));
    // The native window exists from here on (hidden), so its frame is known: place and size are
    // those of the whole window, in logical pixels; Qt scales them for the monitor.
    window_->create();
    useProgramIcon(static_cast<NativeWindow>(window_->winId()));
    const QMargins frame = window_->frameMargins();
    window_->setFramePosition(QPoint(kWindowX, kWindowY));
    window_->resize(kWindowWidth - frame.left() - frame.right(),
                    kWindowHeight - frame.top() - frame.bottom());
    const QMetaObject* meta = window_->metaObject();
    if (const int look = meta->indexOfProperty("darkLook");
        look >= 0 && meta->property(look).hasNotifySignal())
        connect(window_, meta->property(look).notifySignal(), this,
                metaObject()->method(metaObject()->indexOfSlot("applyTheme()")));
    applyTheme();
    qApp->installNativeEventFilter(this);
}

HostWindow::~HostWindow() {
    qApp->removeNativeEventFilter(this);
}

void HostWindow::show(std::function<void()> onFirstFrame, bool hidden) {
    const NativeWindow native = static_cast<NativeWindow>(window_->winId());
    setCloaked(native, true);
    auto once = std::make_shared<QMetaObject::Connection>();
    // frameSwapped comes from the render thread; the rest runs here.
    *once = connect(
        window_, &QQuickWindow::frameSwapped, this,
        [this, once, native, hidden, onFirstFrame = std::move(onFirstFrame)] {
            // Frames swapped before this ran are queued too: only the first counts.
            if (!*once)
                return;
            disconnect(*once);
            *once = {};
            if (hidden)
                window_->hide();
            setCloaked(native, false);
            if (onFirstFrame)
                onFirstFrame();
        },
        Qt::QueuedConnection);
    QTimer::singleShot(kes::time::scaled(timing::kFirstFrameLimit), this, [this, native, once, hidden] {
        if (hidden && *once) // no frame yet: hidden all the same
            window_->hide();
        setCloaked(native, false);
    });
    window_->show();
}

bool HostWindow::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (window_ && isColourChange(std::string_view(eventType.constData(), eventType.size()), message))
        applyTheme();
    return false;
}

void HostWindow::applyTheme() {
    if (!window_)
        return;
    const QVariant look = window_->property("darkLook");
    if (look.isValid())
        setDarkTitleBar(static_cast<NativeWindow>(window_->winId()), look.toBool());
    else if (auto dark = darkTitleBarWanted(registry_))
        setDarkTitleBar(static_cast<NativeWindow>(window_->winId()), *dark);
}

} // namespace kes::host
