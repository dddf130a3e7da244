// The login screen and the two routes through the real root, offscreen, against the devservice:
// typed into and clicked like a user would.
#include "app/services/store.h"
#include "app/timing.h"
#include "tests/support/view_rig.h"

#include <QSignalSpy>
#include <QTest>

using kes::Store;
using kes::test::ViewRig;

namespace {
const int kTickMs = kes::time::scaledMs(kes::timing::kSendCodeTick);
// A request ends within its own limit (answer or time-out); twice that is ample.
const int kRequestMs = 2 * kes::time::scaledMs(kes::timing::kApiRequest);
} // namespace

class LoginScreenTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ViewRig> rig_;

  private slots:
    void init() {
        rig_ = std::make_unique<ViewRig>();
        QVERIFY(rig_->ready());
    }
    void cleanup() { rig_.reset(); }

    void firstRunShowsTheLoginScreen() {
        QVERIFY(rig_->load());
        QCOMPARE(rig_->route(), QStringLiteral("/login"));
        QCOMPARE(rig_->text("loginHeading"), QStringLiteral("登录账号"));
        QCOMPARE(rig_->text("loginFooter"), QStringLiteral("v1.2.31 · 登录即代表同意《用户协议》"));
        QVERIFY(!rig_->shown("codeField"));
        QVERIFY(!rig_->shown("loginError"));
    }

    void validationTexts_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("error");
        QTest::newRow("nothing typed") << ""
                                       << ""
                                       << "请输入邮箱和密码";
        QTest::newRow("e-mail of spaces") << "   "
                                          << "123456"
                                          << "请输入邮箱和密码";
        QTest::newRow("short password") << "demo@kestrel.test"
                                        << "12345"
                                        << "密码至少 6 位";
    }
    void validationTexts() {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, error);
        QVERIFY(rig_->load(QStringLiteral("/login")));
        if (!email.isEmpty())
            QVERIFY(rig_->type("emailField", email));
        if (!password.isEmpty())
            QVERIFY(rig_->type("passwordField", password));
        QVERIFY(rig_->click("submitButton"));
        QVERIFY(rig_->shown("loginError"));
        QCOMPARE(rig_->text("loginError"), error);
        // the mode switch clears the error, fields stay
        QVERIFY(rig_->click("modeSwitch"));
        QVERIFY(!rig_->shown("loginError"));
        QCOMPARE(rig_->text("loginHeading"), QStringLiteral("创建账号"));
        QCOMPARE(rig_->text("submitButton"), QStringLiteral("注册并登录")); // its label is its name
        QCOMPARE(rig_->item("submitButton")->property("label").toString(), QStringLiteral("注册并登录"));
    }

    void refusedSignInShowsTheServiceText() {
        QVERIFY(rig_->load(QStringLiteral("/login")));
        QVERIFY(rig_->type("emailField", "demo@kestrel.test"));
        QVERIFY(rig_->type("passwordField", "not-the-password"));
        QVERIFY(rig_->click("submitButton"));
        QTRY_COMPARE_WITH_TIMEOUT(rig_->text("loginError"), QStringLiteral("邮箱或密码错误"), kRequestMs);
        QVERIFY(rig_->shown("loginError"));
        QCOMPARE(rig_->route(), QStringLiteral("/login"));
    }

    // What the button shows, change by change: "发送中", 60s at once, down to 1s on the scaled
    // clock, then "获取验证码" again; switching modes meanwhile does not stop it.
    void sendCodeCountdown() {
        QVERIFY(rig_->load(QStringLiteral("/login")));
        QVERIFY(rig_->click("modeSwitch"));
        QVERIFY(rig_->click("sendCodeButton"));
        QCOMPARE(rig_->text("loginError"), QStringLiteral("请先输入邮箱"));
        QVERIFY(rig_->type("emailField", "new@kestrel.test"));

        QQuickItem* button = rig_->item("sendCodeButton");
        QQuickItem* label = nullptr;
        for (QQuickItem* child : button->childItems())
            if (child->inherits("QQuickText"))
                label = child;
        QVERIFY(label);
        const QString before = label->property("text").toString();
        QSignalSpy changes(label, SIGNAL(textChanged(QString)));
        const auto shownSoFar = [&] {
            QStringList out{before};
            for (const QList<QVariant>& args : changes)
                out << args.value(0).toString();
            return out;
        };
        QVERIFY(rig_->click("sendCodeButton"));
        QVERIFY(QTest::qWaitFor([&] { return changes.size() >= 2; }, kRequestMs));
        QVERIFY(!button->isEnabled()); // off while it counts down, and so read out
        QVERIFY(rig_->click("modeSwitch"));
        QVERIFY(rig_->click("modeSwitch"));
        QVERIFY(QTest::qWaitFor([&] { return shownSoFar().last() == QStringLiteral("获取验证码"); },
                                kRequestMs + 2 * kes::timing::kSendCodeCountdown * kTickMs));
        QStringList expected{QStringLiteral("获取验证码"), QStringLiteral("发送中")};
        for (int s = 60; s >= 1; --s)
            expected << QString::number(s) + QLatin1Char('s');
        expected << QStringLiteral("获取验证码");
        QCOMPARE(shownSoFar(), expected);
        QVERIFY(!rig_->shown("loginError"));
        QCOMPARE(rig_->dev.requests(QStringLiteral("/api/send_code")).size(), 1);
    }

    // Enter walks the registration form's fields in order and submits from the last one.
    void enterWalksTheFields() {
        QVERIFY(rig_->load(QStringLiteral("/login")));
        QVERIFY(rig_->click("modeSwitch"));
        QVERIFY(rig_->type("emailField", "new@kestrel.test"));
        QQuickWindow& w = rig_->window;
        for (const char* next : {"passwordField", "codeField", "inviteField"}) {
            QTest::keyClick(&w, Qt::Key_Return);
            QCOMPARE(w.activeFocusItem() ? w.activeFocusItem()->objectName() : QString(), QString(next));
            QVERIFY(!rig_->shown("loginError"));
        }
        QTest::keyClick(&w, Qt::Key_Enter);
        QVERIFY(rig_->shown("loginError")); // submitted: the empty password is named
    }

    // Signing in replaces the login screen: the stack holds the frame alone.
    void signInReplacesTheRoute() {
        QVERIFY(rig_->load(QStringLiteral("/login")));
        QVERIFY(rig_->type("emailField", "demo@kestrel.test"));
        QVERIFY(rig_->type("passwordField", "kestrel-demo"));
        QVERIFY(rig_->click("submitButton"));
        QTRY_COMPARE_WITH_TIMEOUT(rig_->route(), QStringLiteral("/home"),
                                  2 * kRequestMs); // sign-in, then the frame's first requests
        QCOMPARE(rig_->stackDepth(), 1);
        QVERIFY(!rig_->find("loginScreen"));
        QVERIFY(Store::token().has_value());
    }

    // A stored token shows the frame at once; when the service no longer takes it, the frame
    // gives way to the login screen, which is then the only screen, and the token stays.
    void rejectedTokenGoesBackToLogin() {
        Store::setToken(QStringLiteral("no-longer-valid"));
        QVERIFY(rig_->load());
        QTRY_COMPARE_WITH_TIMEOUT(rig_->route(), QStringLiteral("/login"), 2 * kRequestMs);
        QCOMPARE(rig_->routeHistory(), (QStringList{"/home", "/login"}));
        QCOMPARE(rig_->stackDepth(), 1);
        QVERIFY(!rig_->shell());
        QCOMPARE(Store::token().value_or(QString()), QStringLiteral("no-longer-valid"));
    }
};

QTEST_MAIN(LoginScreenTest)
#include "login_screen_test.moc"
