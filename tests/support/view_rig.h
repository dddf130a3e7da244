#pragma once
// The client's real root in an offscreen window, against the devservice and the real host core
// on the Linux stand-in: for the view tests and the screenshot tool. Items are found by
// objectName and driven as a user would (typing into fields, clicking at their centre).
#include "tests/support/dev_service.h"
#include "tools/in_process_host/in_process_host.h"

#include <QJsonObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <memory>

namespace kes {
class ShellState;
}

namespace kes::test {

struct ViewRigOptions {
    QJsonObject state;             // the devservice's seed (its defaults for what it leaves out)
    bool installComponents = true; // the fakes already in the component folder
    QString fakePingDir;           // put first on PATH when given (a "ping" of the tool's own)
};

// Writes down every route the root shows.
class RouteLog : public QObject {
    Q_OBJECT
  public:
    QPointer<QQuickItem> root;
    QStringList routes;
  public slots:
    void record() { routes << root->property("currentRoute").toString(); }
};

class ViewRig {
  public:
    explicit ViewRig(ViewRigOptions options = {});
    ~ViewRig();

    bool ready() const { return ready_; }
    DevService dev;
    QQuickWindow window;

    // A stored token of an account (as after a sign-in on an earlier run); the demo account's
    // password is that of every seeded account.
    bool storeDemoToken() { return storeToken(QString::fromLatin1(DevService::demoEmail)); }
    bool storeToken(const QString& email);
    // Creates the root with this first route ("" lets the stored token decide) at this size.
    bool load(const QString& initialRoute = {}, QSize size = {1280, 720});
    void unload();
    void resize(QSize size);

    QQuickItem* root() const { return root_; }
    QString route() const; // what the route stack shows
    // Every route shown since the root was made, in order.
    QStringList routeHistory() const { return routeLog_.routes; }
    int stackDepth() const;
    ShellState* shell() const; // the frame's controller, when the frame is shown
    QObject* find(const QString& objectName) const;
    QQuickItem* item(const QString& objectName) const;
    // Visible and inside a visible, enabled chain.
    bool shown(const QString& objectName) const;
    QString text(const QString& objectName) const;

    // Focuses the field and types into it.
    bool type(const QString& objectName, const QString& text);
    bool click(const QString& objectName);
    bool click(QQuickItem* item);
    // The texts of every visible Text under `from` (the root when null), in tree order.
    QStringList visibleTexts(QQuickItem* from = nullptr) const;
    // Lets bindings, animations and the scene graph settle.
    void settle(int ms = 50);
    bool grab(const QString& file);

  private:
    QTemporaryDir dir_;
    std::unique_ptr<InProcessHost> host_;
    std::unique_ptr<QQmlEngine> engine_;
    QPointer<QQuickItem> root_;
    RouteLog routeLog_;
    bool ready_ = false;
};

} // namespace kes::test
