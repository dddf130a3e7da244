// The client without a mouse: one road through the real root, offscreen, against the devservice
// and the real host core, with key events only. Sign in (Enter moves from the e-mail to the
// password and submits), connect, open the lines page, pick a line with the arrows, open the
// settings, open and close the devices dialog (Escape, then its own button), sign out. Tab
// walks the controls in reading order and the focus ring shows on the one it reached.
#include "app/shell/shell_state.h"
#include "tests/support/view_rig.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QTest>

using kes::test::ViewRig;

namespace {
constexpr int kWait = 10000;
constexpr int kConnectWait = 30000;
} // namespace

class KeyboardRoadTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ViewRig> rig_;
    QStringList walked_; // the controls Tab reached, in order

    QQuickItem* focused() const { return rig_->window.activeFocusItem(); }
    QString focusedName() const { return focused() ? focused()->objectName() : QString(); }
    void key(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
        QTest::keyClick(&rig_->window, k, m);
        rig_->settle(10);
    }
    // Types into whatever holds the focus, one key event per character.
    void typeText(const QString& text) {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QGuiApplication::sendEvent(&rig_->window, &press);
            QGuiApplication::sendEvent(&rig_->window, &release);
        }
        rig_->settle(10);
    }
    // Tab (or Shift+Tab) until the control of this name holds the focus.
    bool tabTo(const QString& name, bool forward = true) {
        walked_.clear();
        for (int i = 0; i < 80; ++i) {
            if (focusedName() == name)
                return true;
            key(Qt::Key_Tab, forward ? Qt::NoModifier : Qt::ShiftModifier);
            walked_ << focusedName();
        }
        qWarning("Tab never reached %s: %s", qPrintable(name), qPrintable(walked_.join(QLatin1Char(' '))));
        return false;
    }
    bool ringShown(QQuickItem* control) const {
        for (QQuickItem* child : control->childItems())
            if (child->inherits("QQuickRectangle") && child->z() >= 100)
                return child->isVisible();
        return false;
    }

  private slots:
    void init() {
        rig_ = std::make_unique<ViewRig>();
        QVERIFY(rig_->ready());
    }
    void cleanup() { rig_.reset(); }

    void road() {
        QVERIFY(rig_->load());
        rig_->window.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&rig_->window));
        QCOMPARE(rig_->route(), QStringLiteral("/login"));

        // sign in: Enter in the e-mail moves on, Enter in the password submits
        QVERIFY(tabTo("emailField"));
        typeText(QStringLiteral("demo@kestrel.test"));
        key(Qt::Key_Return);
        QCOMPARE(focusedName(), QStringLiteral("passwordField"));
        typeText(QStringLiteral("kestrel-demo"));
        key(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(rig_->route(), QStringLiteral("/home"), kWait);
        kes::ShellState* shell = rig_->shell();
        QVERIFY(QTest::qWaitFor(
            [&] { return shell->lines()->rowCount() > 0 && !shell->pinging() && !shell->busy(); },
            kConnectWait));

        // Tab walks the side bar top to bottom, then the page
        QVERIFY(tabTo("connectButton"));
        const QStringList order{"accountCard",         "nav0",         "nav1", "nav2", "nav3", "nav4", "nav5",
                                "switchAccountButton", "connectButton"};
        QStringList seen;
        for (const QString& name : walked_)
            if (order.contains(name) && !seen.contains(name))
                seen << name;
        QCOMPARE(seen, order);
        QVERIFY(ringShown(focused()));

        // Space connects
        key(Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(rig_->text("statusText"), QStringLiteral("已连接"), kConnectWait);

        // the lines page from the side bar: Shift+Tab back to it, the arrows down to its entry
        QVERIFY(tabTo("nav0", false));
        key(Qt::Key_Down);
        QCOMPARE(focusedName(), QStringLiteral("nav1"));
        QVERIFY(ringShown(focused()));
        key(Qt::Key_Return);
        QCOMPARE(rig_->text("headerTitle"), QStringLiteral("切换线路"));
        // into the list; the arrows walk the lines, Enter picks one
        QVERIFY(tabTo("autoLine"));
        const QString wanted = QStringLiteral("jp-1");
        for (int i = 0; i < 12 && focused()->property("lineId").toString() != wanted; ++i)
            key(Qt::Key_Down);
        QCOMPARE(focused()->property("lineId").toString(), wanted);
        QVERIFY(ringShown(focused()));
        key(Qt::Key_Return);
        QVERIFY(!shell->autoMode());
        QTRY_COMPARE_WITH_TIMEOUT(shell->currentId(), wanted, kConnectWait);
        QTRY_COMPARE_WITH_TIMEOUT(shell->statusText(), QStringLiteral("已连接"), kConnectWait);

        // the settings page and its devices dialog: Escape closes it, as its own button does,
        // and the focus comes back to the row that opened it
        QVERIFY(tabTo("nav5"));
        key(Qt::Key_Enter);
        QCOMPARE(rig_->text("headerTitle"), QStringLiteral("设置"));
        QVERIFY(tabTo("devicesRow"));
        QObject* devices = rig_->find("devicesDialog");
        key(Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(devices->property("opened").toBool(), kWait);
        key(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!devices->property("visible").toBool(), kWait);
        QCOMPARE(focusedName(), QStringLiteral("devicesRow"));
        key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(devices->property("opened").toBool(), kWait);
        QVERIFY(tabTo("closeDevicesButton"));
        key(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(!devices->property("visible").toBool(), kWait);
        QCOMPARE(focusedName(), QStringLiteral("devicesRow"));

        // sign out, confirmed in its dialog
        QVERIFY(tabTo("logoutButton"));
        key(Qt::Key_Return);
        QObject* signOut = rig_->find("signOutDialog");
        QTRY_VERIFY_WITH_TIMEOUT(signOut->property("opened").toBool(), kWait);
        QVERIFY(tabTo("signOutConfirm"));
        key(Qt::Key_Space);
        QTRY_COMPARE_WITH_TIMEOUT(rig_->route(), QStringLiteral("/login"), kConnectWait);
    }

    // The arrows walk the plan grid (across a row, a row up or down) and the narrow layout's
    // bottom bar.
    void arrowsInGridAndBottomBar() {
        QVERIFY(rig_->storeToken(QStringLiteral("free@kestrel.test")));
        QVERIFY(rig_->load(QString(), {700, 900}));
        QVERIFY(QTest::qWaitFor([&] { return rig_->shell() != nullptr; }, kWait));
        rig_->shell()->setTab(kes::Page(2));
        QVERIFY(QTest::qWaitFor([&] { return rig_->shown("plan_day"); }, kWait));
        const int columns = rig_->item("planGrid")->property("columns").toInt();
        QQuickItem* first = rig_->item("plan_day");
        first->forceActiveFocus(Qt::TabFocusReason);
        QStringList plans;
        for (QQuickItem* card : first->parentItem()->childItems())
            if (card->objectName().startsWith(QLatin1String("plan_")))
                plans << card->objectName();
        QVERIFY(plans.size() > columns);
        key(Qt::Key_Right);
        QCOMPARE(focusedName(), plans[1]);
        key(Qt::Key_Down);
        QCOMPARE(focusedName(), plans[1 + columns]);
        key(Qt::Key_Left);
        QCOMPARE(focusedName(), plans[columns]);
        key(Qt::Key_Up);
        QCOMPARE(focusedName(), plans[0]);
        key(Qt::Key_Up); // nothing above the first row
        QCOMPARE(focusedName(), plans[0]);
        QVERIFY(ringShown(focused()));

        rig_->item("bottom0")->forceActiveFocus(Qt::TabFocusReason);
        key(Qt::Key_Right);
        QCOMPARE(focusedName(), QStringLiteral("bottom1"));
        key(Qt::Key_Left);
        key(Qt::Key_Left); // nothing before the first entry
        QCOMPARE(focusedName(), QStringLiteral("bottom0"));
        QCOMPARE(int(rig_->shell()->tab()), 2); // the arrows move the focus, not the page
        key(Qt::Key_Right);
        key(Qt::Key_Space);
        QCOMPARE(int(rig_->shell()->tab()), 1);
    }

    // The focus ring belongs to the keyboard: a mouse press focuses a control without it.
    void noRingAfterAMousePress() {
        QVERIFY(rig_->storeDemoToken());
        QVERIFY(rig_->load());
        QVERIFY(QTest::qWaitFor([&] { return rig_->shell() != nullptr; }, kWait));
        QVERIFY(rig_->click("nav3"));
        QQuickItem* nav = rig_->item("nav3");
        QVERIFY(!ringShown(nav));
        QVERIFY(!ringShown(rig_->item("nav0")));
    }
};

QTEST_MAIN(KeyboardRoadTest)
#include "keyboard_road_test.moc"
