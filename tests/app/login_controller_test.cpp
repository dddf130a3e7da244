#include "app/screens/login_controller.h"
#include "app/services/store.h"
#include "app/timing.h"
#include "tests/support/dev_service.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <stdexcept>

using kes::LoginCalls;
using kes::LoginController;
using kes::Store;
using kes::test::DevService;

namespace {
const QString kDemo = QString::fromLatin1(DevService::demoEmail);
const QString kDemoPassword = QString::fromLatin1(DevService::demoPassword);
const int kTickMs = kes::time::scaledMs(kes::timing::kSendCodeTick);
// A request ends within its own limit (answer or time-out); twice that is ample.
const int kRequestMs = 2 * kes::time::scaledMs(kes::timing::kApiRequest);
// The whole countdown, with as much again for a loaded machine.
const int kCountdownMs = 2 * kes::timing::kSendCodeCountdown * kTickMs;

// Waits while `busy` holds.
template <typename F> bool settle(F busy) {
    return QTest::qWaitFor([&] { return !busy(); }, kRequestMs);
}
} // namespace

class LoginControllerTest : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    DevService svc_;

  private slots:
    void initTestCase() {
        QVERIFY(home_.isValid());
        qputenv("XDG_CONFIG_HOME", home_.path().toUtf8());
        QVERIFY2(svc_.start(), qPrintable(svc_.lastError()));
    }
    void init() {
        Store::logout();
        QVERIFY(svc_.reset(true));
    }

    void startsInLoginMode() {
        LoginController c;
        QVERIFY(!c.registerMode());
        QCOMPARE(c.heading(), QStringLiteral("登录账号"));
        QCOMPARE(c.submitText(), QStringLiteral("登录"));
        QCOMPARE(c.switchText(), QStringLiteral("还没有账号？立即注册"));
        QCOMPARE(c.sendCodeText(), QStringLiteral("获取验证码"));
        QVERIFY(c.sendCodeEnabled());
        QCOMPARE(c.error(), QString());
        QCOMPARE(c.footer(), QStringLiteral("v1.2.31 · 登录即代表同意《用户协议》"));
    }

    // What the screen checks itself never reaches the service.
    void validationSendsNothing_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty") << ""
                               << ""
                               << "请输入邮箱和密码";
        QTest::newRow("spaces only") << "  "
                                     << "123456"
                                     << "请输入邮箱和密码";
        QTest::newRow("five characters") << kDemo << "12345"
                                         << "密码至少 6 位";
    }
    void validationSendsNothing() {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QString, error);
        LoginController c;
        c.setEmail(email);
        c.setPassword(password);
        c.submit();
        QCOMPARE(c.error(), error);
        QVERIFY(!c.submitting());
        QTest::qWait(kTickMs);
        QCOMPARE(svc_.requests(QStringLiteral("/api/login")).size(), 0);
    }

    void refusedLoginShowsTheServiceText() {
        LoginController c;
        c.setEmail(kDemo);
        c.setPassword(QStringLiteral("wrong-password"));
        c.submit();
        QVERIFY(c.submitting());
        QVERIFY(settle([&] { return c.submitting(); }));
        QCOMPARE(c.error(), QStringLiteral("邮箱或密码错误"));
        QCOMPARE(c.password(), QStringLiteral("wrong-password")); // fields survive a failure
        QVERIFY(!Store::token());
    }

    // One request however often the button is pressed; success asks for the frame, keeps
    // `submitting` (the screen is being replaced) and leaves the token stored.
    void loginSucceedsOnce() {
        LoginController c;
        QSignalSpy done(&c, &LoginController::succeeded);
        c.setEmail(QStringLiteral("  ") + kDemo + QStringLiteral(" "));
        c.setPassword(kDemoPassword);
        c.submit();
        c.submit();
        QVERIFY(done.wait(kRequestMs));
        QTest::qWait(kTickMs);
        QCOMPARE(done.size(), 1);
        QVERIFY(c.submitting());
        QCOMPARE(c.error(), QString());
        QVERIFY(Store::token().has_value());
        const QJsonArray seen = svc_.requests(QStringLiteral("/api/login"));
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.first().toObject().value("json").toObject().value("email").toString(), kDemo);
    }

    // Empty code and invitation fields are left out of the request; the service then asks for
    // its code, and with the code the account is made.
    void registration() {
        LoginController c;
        QSignalSpy done(&c, &LoginController::succeeded);
        c.toggleMode();
        QCOMPARE(c.heading(), QStringLiteral("创建账号"));
        QCOMPARE(c.submitText(), QStringLiteral("注册并登录"));
        QCOMPARE(c.switchText(), QStringLiteral("已有账号？返回登录"));
        c.setEmail(QStringLiteral("new@kestrel.test"));
        c.setPassword(QStringLiteral("secret-1"));
        c.setCode(QStringLiteral("   "));
        c.submit();
        QVERIFY(settle([&] { return c.submitting(); }));
        QCOMPARE(c.error(), QStringLiteral("请输入邮箱验证码"));
        const QJsonObject sent =
            svc_.requests(QStringLiteral("/api/register")).first().toObject().value("json").toObject();
        QCOMPARE(sent.keys(), (QStringList{"email", "password"}));

        c.setCode(QString::fromLatin1(DevService::verifyCode));
        c.submit();
        QVERIFY(done.wait(kRequestMs));
        QVERIFY(Store::token().has_value());
    }

    void modeSwitchClearsTheErrorOnly() {
        LoginController c;
        c.setEmail(QStringLiteral("a@b.cn"));
        c.setCode(QStringLiteral("1"));
        c.submit();
        QVERIFY(!c.error().isEmpty());
        c.toggleMode();
        QVERIFY(c.registerMode());
        QCOMPARE(c.error(), QString());
        QCOMPARE(c.email(), QStringLiteral("a@b.cn"));
        QCOMPARE(c.code(), QStringLiteral("1"));
    }

    // 60s at once, 1s at the end, "获取验证码" again after 60 ticks of the scaled clock; a
    // mode switch does not touch it, and the button does nothing while it runs.
    void sendCodeCountdown() {
        LoginController c;
        c.toggleMode();
        c.setEmail(QStringLiteral("new@kestrel.test"));
        QStringList labels;
        connect(&c, &LoginController::sendCodeChanged, &c, [&] {
            if (labels.isEmpty() || labels.last() != c.sendCodeText())
                labels << c.sendCodeText();
        });
        c.sendCode();
        QCOMPARE(c.sendCodeText(), QStringLiteral("发送中"));
        QVERIFY(!c.sendCodeEnabled());
        QVERIFY(settle([&] { return c.sending(); }));
        QCOMPARE(c.countdown(), 60);
        QCOMPARE(c.sendCodeText(), QStringLiteral("60s"));
        QVERIFY(!c.sendCodeEnabled());
        c.toggleMode();
        c.toggleMode();
        c.sendCode();
        QVERIFY(!c.sending());
        QVERIFY(QTest::qWaitFor([&] { return c.countdown() == 0; }, kCountdownMs));
        QCOMPARE(c.sendCodeText(), QStringLiteral("获取验证码"));
        QVERIFY(c.sendCodeEnabled());
        QCOMPARE(svc_.requests(QStringLiteral("/api/send_code")).size(), 1);
        QStringList expected{QStringLiteral("发送中")};
        for (int s = 60; s >= 1; --s)
            expected << QString::number(s) + QLatin1Char('s');
        expected << QStringLiteral("获取验证码");
        QCOMPARE(labels, expected);
    }

    void sendCodeErrors_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QJsonObject>("fault");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty e-mail") << " " << QJsonObject{} << "请先输入邮箱";
        QTest::newRow("service refuses") << "not-an-address" << QJsonObject{} << "邮箱格式不正确";
        QTest::newRow("refusal without text")
            << "a@b.cn" << QJsonObject{{"status", 200}, {"body", R"({"ok":false})"}} << "发送失败";
        QTest::newRow("connection cut") << "a@b.cn" << QJsonObject{{"mode", "cut"}} << "网络异常，请稍后重试";
    }
    void sendCodeErrors() {
        QFETCH(QString, email);
        QFETCH(QJsonObject, fault);
        QFETCH(QString, error);
        if (!fault.isEmpty())
            QVERIFY(svc_.fault(QStringLiteral("/api/send_code"), fault));
        LoginController c;
        c.toggleMode();
        c.setEmail(email);
        c.sendCode();
        QVERIFY(settle([&] { return c.sending(); }));
        QCOMPARE(c.error(), error);
        QCOMPARE(c.countdown(), 0);
        QVERIFY(c.sendCodeEnabled());
    }

    // A call that throws instead of answering: the screen's own network text.
    void thrownFailures() {
        auto throwing = [](auto...) -> QCoro::Task<QJsonObject> {
            throw std::runtime_error("boom");
            co_return QJsonObject{};
        };
        LoginController c(LoginCalls{throwing, throwing, throwing}, nullptr);
        c.setEmail(QStringLiteral("a@b.cn"));
        c.setPassword(QStringLiteral("123456"));
        c.submit();
        QVERIFY(settle([&] { return c.submitting(); }));
        QCOMPARE(c.error(), QStringLiteral("网络异常，请稍后再试"));
        c.toggleMode();
        c.sendCode();
        QVERIFY(settle([&] { return c.sending(); }));
        QCOMPARE(c.error(), QStringLiteral("网络异常，请稍后再试"));
    }

    // The screen goes away while its requests run and while the countdown ticks.
    void goneMeanwhile() {
        QVERIFY(svc_.fault(QStringLiteral("/api/login"), {{"delay_ms", 150}}));
        auto c = std::make_unique<LoginController>();
        c->setEmail(kDemo);
        c->setPassword(kDemoPassword);
        c->submit();
        c.reset();
        QTest::qWait(kRequestMs); // the late reply (or its time limit) lands on nothing

        c = std::make_unique<LoginController>();
        c->setEmail(QStringLiteral("a@b.cn"));
        c->sendCode();
        QVERIFY(settle([&] { return c->sending(); }));
        QCOMPARE(c->countdown(), 60);
        c.reset();
        QTest::qWait(3 * kTickMs);
    }
};

QTEST_GUILESS_MAIN(LoginControllerTest)
#include "login_controller_test.moc"
