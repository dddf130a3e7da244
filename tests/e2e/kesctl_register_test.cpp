// `kesctl register send-code` and `kesctl register` against the devservice: the registration
// screen's controller without a window, its checks and the service's refusals as the screen
// words them; a new account signs in and counts for the friend whose code it gave.
#include "tests/support/dev_service.h"

#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using kes::test::DevService;

class KesctlRegisterTest : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    DevService service_;

    struct Run {
        int exitCode = -1;
        QList<QJsonObject> lines;
        QString out;
    };
    Run kesctl(const QStringList& args, const QString& password = QStringLiteral("secret-pw")) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KES_PASSWORD"), password);
        for (const char* v : {"HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME"})
            env.insert(QString::fromLatin1(v), home_.filePath(QString::fromLatin1(v)));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(KES_KESCTL_PATH), args);
        p.closeWriteChannel();
        Run r;
        if (!p.waitForFinished(60000))
            return r;
        r.exitCode = p.exitCode();
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        for (const QString& line : r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            r.lines.append(QJsonDocument::fromJson(line.toUtf8()).object());
        return r;
    }
    int invitedCountOfDemo() {
        const QByteArray token = service_.login().toUtf8();
        return service_
            .call("GET", "/api/me", {},
                  {{"Authorization", "Bearer " + token}, {"X-Client-Capabilities", DevService::capabilities}})
            .json()
            .value("invited_count")
            .toInt(-1);
    }

  private slots:
    void initTestCase() {
        QVERIFY(home_.isValid());
        QVERIFY2(service_.start(), qPrintable(service_.lastError()));
    }

    void sendCode() {
        const Run r = kesctl({"register", "send-code", "new@kestrel.test"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.lines,
                 (QList<QJsonObject>{
                     {{"cmd", "register"}, {"ok", true}, {"step", "send-code"}, {"countdown", 60}}}));
    }

    // Registered with a friend's code: signed in as the new account, the friend's count one up.
    void registerAndSignIn() {
        const int before = invitedCountOfDemo();
        const Run r = kesctl({"register", "fresh@kestrel.test", "123456", "--invite", "KES8D2Q"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.lines,
                 (QList<QJsonObject>{{{"cmd", "register"}, {"ok", true}, {"email", "fresh@kestrel.test"}}}));
        QVERIFY(!r.out.contains("token"));
        const Run me = kesctl({"me"});
        QCOMPARE(me.exitCode, 0);
        QCOMPARE(me.lines.value(0).value("email").toString(), QString("fresh@kestrel.test"));
        QCOMPARE(invitedCountOfDemo(), before + 1);
    }

    void refused_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("error");
        QTest::newRow("send-code without an e-mail")
            << QStringList{"register", "send-code", " "} << "secret-pw" << 1 << "请先输入邮箱";
        QTest::newRow("send-code to no address")
            << QStringList{"register", "send-code", "nobody"} << "secret-pw" << 1 << "邮箱格式不正确";
        QTest::newRow("short password, no request")
            << QStringList{"register", "short@kestrel.test", "123456"} << "12345" << 1 << "密码至少 6 位";
        QTest::newRow("wrong code") << QStringList{"register", "other@kestrel.test", "000000"} << "secret-pw"
                                    << 1 << "验证码错误或已过期";
        QTest::newRow("unknown invitation")
            << QStringList{"register", "other@kestrel.test", "123456", "--invite", "NOPE"} << "secret-pw" << 1
            << "邀请码无效";
        QTest::newRow("taken") << QStringList{"register", DevService::demoEmail, "123456"} << "secret-pw" << 1
                               << "该邮箱已注册，请直接登录";
        QTest::newRow("no arguments")
            << QStringList{"register"} << "secret-pw" << 2
            << "missing arguments; usage: kesctl register send-code <email> | kesctl register <email> <code> "
               "[--invite <code>]";
        QTest::newRow("--invite without its code")
            << QStringList{"register", "a@kestrel.test", "123456", "--invite"} << "secret-pw" << 2
            << "--invite needs a value; usage: kesctl register send-code <email> | kesctl register <email> "
               "<code> "
               "[--invite <code>]";
    }
    void refused() {
        QFETCH(QStringList, args);
        QFETCH(QString, password);
        QFETCH(int, exitCode);
        QFETCH(QString, error);
        const Run r = kesctl(args, password);
        QCOMPARE(r.exitCode, exitCode);
        QCOMPARE(r.lines, (QList<QJsonObject>{{{"cmd", "register"}, {"ok", false}, {"error", error}}}));
    }

    void help() {
        const Run r = kesctl({"register", "--help"});
        QCOMPARE(r.exitCode, 0);
        // each alternative on a line of its own that names kesctl
        QVERIFY(r.out.startsWith("usage: kesctl register send-code <email>\n"
                                 "       kesctl register <email> <code> [--invite <code>]\n"));
        QVERIFY(r.out.contains("verification code"));
        QVERIFY(kesctl({"help"}).out.contains("register"));
    }
};

QTEST_MAIN(KesctlRegisterTest)
#include "kesctl_register_test.moc"
