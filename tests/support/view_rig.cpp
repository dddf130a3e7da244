#include "tests/support/view_rig.h"

#include "app/services/kernel.h"
#include "app/services/store.h"
#include "app/services/vpn.h"
#include "app/shell/shell_state.h"
#include "app/startup/qml_module.h"
#include "tests/support/user_folders.h"

#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQuickItem>
#include <QTest>
#include <algorithm>

namespace kes::test {

ViewRig::ViewRig(ViewRigOptions options) {
    useOwnUserFolders(dir_.path());
    const QString data = dir_.filePath("data");
    Kernel::forgetDirectory();
    if (!options.fakePingDir.isEmpty())
        qputenv("PATH", (options.fakePingDir + ":" + qEnvironmentVariable("PATH")).toUtf8());
    if (!dev.start(options.state)) {
        qWarning("devservice: %s", qPrintable(dev.lastError()));
        return;
    }
    if (options.installComponents) {
        const QString components = data + "/Kestrel";
        QDir().mkpath(components);
        for (const char* name : {"wireguard.exe", "sing-box.exe"}) {
            const QString to = components + "/" + name;
            if (!QFile::copy(QStringLiteral(KES_COMPONENTS_DIR "/") + name, to))
                return;
            QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }
    host_ = std::make_unique<InProcessHost>(QGuiApplication::instance());
    ready_ = true;
}

ViewRig::~ViewRig() {
    unload();
    if (host_)
        QCoro::waitFor(Vpn::disconnect()); // nothing of this rig outlives it
    host_.reset();
    Store::logout();
}

bool ViewRig::storeToken(const QString& email) {
    const QString token = dev.login(email);
    if (token.isEmpty())
        return false;
    Store::setToken(token);
    return true;
}

bool ViewRig::load(const QString& initialRoute, QSize size) {
    unload();
    engine_ = std::make_unique<QQmlEngine>();
    setUpQmlEngine(*engine_);
    QQmlComponent component(engine_.get(), QUrl(QStringLiteral("qrc:/Kestrel/KestrelApp.qml")));
    if (!component.isReady()) { // (creating from a broken component crashes in Qt 6.4)
        qWarning("KestrelApp: %s", qPrintable(component.errorString()));
        return false;
    }
    QVariantMap initial;
    if (!initialRoute.isEmpty())
        initial.insert(QStringLiteral("initialRoute"), initialRoute);
    QObject* object = component.createWithInitialProperties(initial);
    root_ = qobject_cast<QQuickItem*>(object);
    if (!root_) {
        qWarning("KestrelApp: %s", qPrintable(component.errorString()));
        delete object;
        return false;
    }
    routeLog_.root = root_;
    routeLog_.routes = QStringList{route()};
    QObject::connect(root_, SIGNAL(currentRouteChanged()), &routeLog_, SLOT(record()));
    root_->setParentItem(window.contentItem());
    resize(size);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return false;
    settle();
    return true;
}

void ViewRig::unload() {
    // Flows of the frame may outlive it; they finish before the host they talk to goes.
    std::weak_ptr<ShellCore> core;
    if (ShellState* s = shell())
        core = s->core();
    delete root_.data();
    engine_.reset();
    QElapsedTimer t;
    t.start();
    while (!core.expired() && t.elapsed() < 20000)
        QTest::qWait(5);
}

void ViewRig::resize(QSize size) {
    window.resize(size);
    if (root_)
        root_->setSize(size);
    settle();
}

QString ViewRig::route() const {
    return root_ ? root_->property("currentRoute").toString() : QString();
}

int ViewRig::stackDepth() const {
    QObject* stack = find(QStringLiteral("routeStack"));
    return stack ? stack->property("depth").toInt() : -1;
}

ShellState* ViewRig::shell() const {
    return root_ ? root_->findChild<ShellState*>() : nullptr;
}

QObject* ViewRig::find(const QString& objectName) const {
    return root_ ? root_->findChild<QObject*>(objectName) : nullptr;
}

namespace {
// Through the visual tree: the delegates of views and repeaters have no QObject parent there.
QQuickItem* findItem(QQuickItem* from, const QString& objectName) {
    if (from->objectName() == objectName)
        return from;
    for (QQuickItem* child : from->childItems())
        if (QQuickItem* found = findItem(child, objectName))
            return found;
    return nullptr;
}
} // namespace

QQuickItem* ViewRig::item(const QString& objectName) const {
    if (!root_)
        return nullptr;
    // Popups keep their items under the window's overlay, outside the root.
    return findItem(window.contentItem(), objectName);
}

bool ViewRig::shown(const QString& objectName) const {
    QQuickItem* i = item(objectName);
    return i && i->isVisible() && i->width() > 0 && i->height() > 0;
}

QString ViewRig::text(const QString& objectName) const {
    QObject* o = item(objectName);
    if (!o)
        o = find(objectName);
    return o ? o->property("text").toString() : QString();
}

bool ViewRig::type(const QString& objectName, const QString& text) {
    QQuickItem* field = item(objectName);
    if (!field || !field->isVisible())
        return false;
    field->forceActiveFocus();
    for (const QChar c : text) { // key events carrying the text, CJK as well
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QGuiApplication::sendEvent(&window, &press);
        QGuiApplication::sendEvent(&window, &release);
    }
    settle(10);
    return field->property("text").toString().endsWith(text);
}

bool ViewRig::click(const QString& objectName) {
    return click(item(objectName));
}

bool ViewRig::click(QQuickItem* target) {
    if (!target || !target->isVisible())
        return false;
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
    settle(10);
    return true;
}

namespace {
struct Placed {
    QPointF at;
    QString text;
};
void collectTexts(QQuickItem* item, QList<Placed>& out) {
    if (!item->isVisible())
        return;
    if (item->inherits("QQuickText")) {
        const QString t = item->property("text").toString();
        if (!t.isEmpty())
            out.append({item->mapToScene(QPointF(0, 0)), t});
    }
    for (QQuickItem* child : item->childItems())
        collectTexts(child, out);
}
} // namespace

QStringList ViewRig::visibleTexts(QQuickItem* from) const {
    QList<Placed> placed;
    if (QQuickItem* start = from ? from : root_.data())
        collectTexts(start, placed);
    // in reading order: top to bottom, then left to right
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        return qRound(a.at.y()) != qRound(b.at.y()) ? a.at.y() < b.at.y() : a.at.x() < b.at.x();
    });
    QStringList out;
    for (const Placed& p : placed)
        out << p.text;
    return out;
}

void ViewRig::settle(int ms) {
    QTest::qWait(ms);
}

bool ViewRig::grab(const QString& file) {
    settle(120);
    return window.grabWindow().save(file);
}

} // namespace kes::test
