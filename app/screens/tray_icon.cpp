#include "app/screens/tray_icon.h"

#include "app/shell/line_model.h"
#include "app/shell/shell_state.h"

#include <QApplication>
#include <QCloseEvent>
#include <QIcon>
#include <QImageReader>
#include <QMenu>
#include <QPixmap>
#include <QQuickWindow>
#include <QSystemTrayIcon>

namespace kes {

namespace {
QIcon lookIcon(TrayLook look) {
    const char* name = look == TrayLook::On ? "tray-on" : look == TrayLook::Busy ? "tray-busy" : "tray-off";
    QIcon icon;
    // Drawn from the icon set's SVG through the image plug-in at the sizes trays ask for.
    for (int size : {16, 24, 32, 48, 64}) {
        QImageReader reader(QStringLiteral(":/Kestrel/theme/icons/%1.svg").arg(QLatin1String(name)));
        reader.setScaledSize(QSize(size, size));
        const QImage image = reader.read();
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}
} // namespace

TrayIcon::TrayIcon(QObject* parent) : QObject(parent) {
    redrawSoon_.setSingleShot(true);
    redrawSoon_.setInterval(0);
    connect(&redrawSoon_, &QTimer::timeout, this, &TrayIcon::redraw);
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    menu_ = std::make_unique<QMenu>();
    icon_ = new QSystemTrayIcon(this);
    icon_->setContextMenu(menu_.get());
    connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
        if (why == QSystemTrayIcon::Trigger || why == QSystemTrayIcon::DoubleClick)
            showWindow();
    });
    redraw();
    icon_->show();
}

TrayIcon::~TrayIcon() {
    if (icon_)
        icon_->setContextMenu(nullptr);
}

void TrayIcon::setShell(ShellState* shell) {
    if (shell == shell_)
        return;
    for (const auto& c : shellWatch_)
        disconnect(c);
    shellWatch_.clear();
    shell_ = shell;
    if (shell) {
        shellWatch_ << connect(shell, &ShellState::connectionChanged, this, &TrayIcon::scheduleRedraw)
                    << connect(shell, &ShellState::currentLineChanged, this, &TrayIcon::scheduleRedraw)
                    << connect(shell, &ShellState::accountChanged, this, &TrayIcon::scheduleRedraw);
        FirstRows* lines = shell->homeLines();
        shellWatch_ << connect(lines, &QAbstractItemModel::modelReset, this, &TrayIcon::scheduleRedraw)
                    << connect(lines, &QAbstractItemModel::layoutChanged, this, &TrayIcon::scheduleRedraw)
                    << connect(lines, &QAbstractItemModel::rowsInserted, this, &TrayIcon::scheduleRedraw)
                    << connect(lines, &QAbstractItemModel::rowsRemoved, this, &TrayIcon::scheduleRedraw)
                    << connect(lines, &QAbstractItemModel::dataChanged, this, &TrayIcon::scheduleRedraw);
    }
    emit shellChanged();
    scheduleRedraw();
}

void TrayIcon::setWindow(QQuickWindow* window) {
    if (window == window_)
        return;
    if (window_)
        window_->removeEventFilter(this);
    window_ = window;
    if (window_)
        window_->installEventFilter(this);
    emit windowChanged();
}

QString TrayIcon::toolTip() const {
    return trayTooltip(shown_);
}

TrayInput TrayIcon::input() const {
    TrayInput in;
    if (!shell_ || !shell_->isAlive())
        return in;
    in.signedIn = true;
    in.phase = shell_->phase();
    in.connectBusy = shell_->connectBusy();
    in.healing = shell_->healing();
    in.statusText = shell_->statusText();
    in.lineName = shell_->currentLine().name;
    in.currentId = shell_->currentId();
    const FirstRows* lines = shell_->homeLines();
    for (int row = 0; row < lines->rowCount(); ++row) {
        const QModelIndex at = lines->index(row, 0);
        in.frequent.append({at.data(LineModel::IdRole).toString(), at.data(LineModel::NameRole).toString()});
    }
    return in;
}

void TrayIcon::scheduleRedraw() {
    redrawSoon_.start();
}

void TrayIcon::redraw() {
    shown_ = input();
    emit redrawn();
    if (!icon_)
        return;
    icon_->setIcon(lookIcon(trayLook(shown_)));
    icon_->setToolTip(trayTooltip(shown_));
    // Made again only when it changes: a tray host presses an entry by the id it last read.
    QList<TrayEntry> entries = trayMenu(shown_);
    if (entries == menuShown_ && !menu_->isEmpty())
        return;
    menuShown_ = entries;
    menu_->clear();
    for (const TrayEntry& entry : entries) {
        if (entry.action == TrayEntry::Action::Separator) {
            menu_->addSeparator();
            continue;
        }
        QAction* action = menu_->addAction(entry.text);
        action->setCheckable(entry.checkable);
        action->setChecked(entry.checked);
        action->setEnabled(entry.enabled);
        connect(action, &QAction::triggered, this, [this, entry] { perform(entry); });
    }
}

void TrayIcon::perform(const TrayEntry& entry) {
    switch (entry.action) {
    case TrayEntry::Action::ShowWindow:
        showWindow();
        break;
    case TrayEntry::Action::ToggleConnect:
        if (shell_)
            shell_->toggleConnect();
        break;
    case TrayEntry::Action::PickLine:
        if (shell_)
            shell_->pick(entry.lineId);
        break;
    case TrayEntry::Action::Quit:
        // As closing the window has always done: the program ends, the tunnel stays up.
        QCoreApplication::quit();
        break;
    case TrayEntry::Action::Separator:
        break;
    }
}

void TrayIcon::showWindow() {
    if (!window_)
        return;
    if (window_->windowStates() & Qt::WindowMinimized)
        window_->showNormal();
    else
        window_->show();
    window_->raise();
    window_->requestActivate();
}

bool TrayIcon::eventFilter(QObject* watched, QEvent* event) {
    // Hidden only where a tray shows the icon to bring it back: without one the close ends the
    // program as it always has.
    if (watched == window_ && event->type() == QEvent::Close && icon_ && icon_->isVisible() &&
        QSystemTrayIcon::isSystemTrayAvailable() && prefs_.closeToTray()) {
        event->ignore();
        window_->hide();
        if (!told_) {
            told_ = true;
            icon_->showMessage(QStringLiteral("红隼加速器"),
                               QStringLiteral("红隼加速器仍在托盘中运行，点击托盘图标可重新打开主窗口"),
                               QSystemTrayIcon::Information);
        }
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kes
