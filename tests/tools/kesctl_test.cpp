#include "app/services/store.h"
#include "tests/support/dev_service.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using kes::test::DevService;

namespace {
struct Run {
    int exitCode = -1;
    QList<QJsonObject> lines;
    QByteArray out;
    QByteArray err;
};
} // namespace

// kesctl as a user runs it: a separate process, JSON lines out, secrets never shown.
class KesctlTest : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    DevService svc_;

    Run kesctl(const QStringList& args, const QByteArray& stdinText = {}, const QString& password = {},
               const QString& origin = {}) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!origin.isEmpty())
            env.insert(QStringLiteral("KES_SERVICE_ORIGIN"), origin);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.path());
        env.remove(QStringLiteral("KES_PASSWORD"));
        if (!password.isEmpty())
            env.insert(QStringLiteral("KES_PASSWORD"), password);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(KESCTL_PATH), args);
        p.write(stdinText);
        p.closeWriteChannel();
        Run r;
        if (!p.waitForFinished(60000))
            return r;
        r.exitCode = p.exitCode();
        r.out = p.readAllStandardOutput();
        r.err = p.readAllStandardError();
        for (const QByteArray& line : r.out.split('\n'))
            if (!line.isEmpty())
                r.lines << QJsonDocument::fromJson(line).object();
        return r;
    }

    // Signed in once for the tests that need it; later ones reuse the stored token.
    void signIn() {
        if (kes::Store::token())
            return;
        QCOMPARE(kesctl({"login", QString::fromLatin1(DevService::demoEmail)}, {},
                        QString::fromLatin1(DevService::demoPassword))
                     .exitCode,
                 0);
    }

    static bool mentions(const Run& r, const QByteArray& secret) {
        return r.out.contains(secret) || r.err.contains(secret);
    }

  private slots:
    void initTestCase() {
        QVERIFY(home_.isValid());
        qputenv("XDG_CONFIG_HOME", home_.path().toUtf8());
        QVERIFY2(svc_.start(), qPrintable(svc_.lastError()));
    }

    void signInSessionAndSignOut() {
        const QString password = QString::fromLatin1(DevService::demoPassword);
        const QString email = QString::fromLatin1(DevService::demoEmail);

        Run login = kesctl({"login", email}, {}, password);
        QCOMPARE(login.exitCode, 0);
        QCOMPARE(login.lines.size(), 1);
        QCOMPARE(login.lines[0].value("cmd").toString(), QStringLiteral("login"));
        QCOMPARE(login.lines[0].value("ok"), QJsonValue(true));
        QVERIFY(!login.lines[0].contains("token"));
        QVERIFY(!mentions(login, password.toUtf8()));

        // The token kesctl stored (read here from the same preferences) is never shown.
        const auto token = kes::Store::token();
        QVERIFY(token && !token->isEmpty());
        QVERIFY(!mentions(login, token->toUtf8()));

        Run me = kesctl({"me"});
        QCOMPARE(me.exitCode, 0);
        QCOMPARE(me.lines.value(0).value("email").toString(), email);

        Run session = kesctl({"session"}, "me\nnodes\n# a comment\ndevices\nnope\n");
        QCOMPARE(session.lines.size(), 4);
        QCOMPARE(session.lines[1].value("cmd").toString(), QStringLiteral("nodes"));
        QVERIFY(session.lines[1].value("nodes").isArray());
        QVERIFY(session.lines[2].value("devices").isArray());
        QCOMPARE(session.lines[3].value("ok"), QJsonValue(false));
        QCOMPARE(session.exitCode, 2); // the unknown command

        for (const Run* r : {&me, &session})
            QVERIFY(!mentions(*r, token->toUtf8()));

        Run logout = kesctl({"logout"});
        QCOMPARE(logout.exitCode, 0);
        Run after = kesctl({"me"});
        QCOMPARE(after.exitCode, 1);
        QCOMPARE(after.lines.value(0).value("ok"), QJsonValue(false));
    }

    void passwordFromStdin() {
        Run login = kesctl({"login", QString::fromLatin1(DevService::demoEmail)},
                           QByteArray(DevService::demoPassword) + "\n");
        QCOMPARE(login.exitCode, 0);
        QCOMPARE(login.lines.value(0).value("ok"), QJsonValue(true));
        Run wrong = kesctl({"login", QString::fromLatin1(DevService::demoEmail)}, "not-the-password\n");
        QCOMPARE(wrong.exitCode, 1);
        QVERIFY(!wrong.lines.value(0).value("error").toString().isEmpty());
        QVERIFY(!mentions(wrong, "not-the-password"));
    }

    void usageErrors_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no command") << QStringList{};
        QTest::newRow("unknown command") << QStringList{"fly"};
        QTest::newRow("revoke without id") << QStringList{"revoke"};
        QTest::newRow("revoke with text") << QStringList{"revoke", "abc"};
        QTest::newRow("login without email") << QStringList{"login"};
        QTest::newRow("component without a kind") << QStringList{"component"};
        QTest::newRow("component of an unknown kind") << QStringList{"component", "kernel"};
    }
    void usageErrors() {
        QFETCH(QStringList, args);
        QCOMPARE(kesctl(args).exitCode, 2);
    }

    // Asking a command for help runs nothing: no sign-out, no disconnect, no sign-in as "--help".
    void helpRunsNothing_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("flag");
        // every command the usage lists, so that a new one is covered too
        QStringList commands{QStringLiteral("session")};
        for (const QByteArray& line : kesctl({"--help"}).out.split('\n'))
            if (line.startsWith("  ") && !line.startsWith("   ") && !line.startsWith("  kesctl"))
                commands << QString::fromUtf8(line.trimmed().split(' ').value(0));
        QVERIFY(commands.contains(QStringLiteral("connect")));
        for (const QString& c : commands)
            for (const char* flag : {"--help", "-h"})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(c, flag))) << c << flag;
    }
    void helpRunsNothing() {
        QFETCH(QString, command);
        QFETCH(QString, flag);
        signIn();
        const int before = svc_.requests().size();
        Run help = kesctl({command, flag});
        QCOMPARE(help.exitCode, 0);
        QVERIFY2(help.out.startsWith("usage: kesctl " + command.toUtf8()), help.out.constData());
        QVERIFY(help.lines.isEmpty() || help.lines[0].isEmpty()); // text, not a result line
        QCOMPARE(svc_.requests().size(), before);
        QVERIFY(kes::Store::token()); // still signed in
        // also after the command's own arguments
        QCOMPARE(kesctl({command, "x", flag}).exitCode, 0);
        QCOMPARE(svc_.requests().size(), before);
    }

    void optionsAndVersion_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("stdoutStart");
        QTest::newRow("version") << QStringList{"--version"} << 0 << QByteArray("kesctl 1.2.31\n");
        QTest::newRow("help") << QStringList{"--help"} << 0 << QByteArray("usage: kesctl <command>");
        QTest::newRow("-h") << QStringList{"-h"} << 0 << QByteArray("usage: kesctl <command>");
        QTest::newRow("help command") << QStringList{"help"} << 0 << QByteArray("usage: kesctl <command>");
        const QByteArray refused = R"({"cmd":)";
        QTest::newRow("unknown long option") << QStringList{"logout", "--all"} << 2 << refused;
        QTest::newRow("unknown short option") << QStringList{"disconnect", "-f"} << 2 << refused;
        QTest::newRow("misspelt option") << QStringList{"ping", "--exclud", "hk-1"} << 2 << refused;
        QTest::newRow("option of another command") << QStringList{"status", "--dry-run"} << 2 << refused;
        QTest::newRow("session with an argument") << QStringList{"session", "--all"} << 2 << refused;
    }
    void optionsAndVersion() {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, stdoutStart);
        const int before = svc_.requests().size();
        Run r = kesctl(args);
        QCOMPARE(r.exitCode, exitCode);
        QVERIFY2(r.out.startsWith(stdoutStart), r.out.constData());
        QCOMPARE(svc_.requests().size(), before);
        if (exitCode == 2)
            QVERIFY(r.lines.value(0).value("error").toString().contains(args[1]));
    }

    // Every failure line says why, and the exit code says it failed.
    void failuresSayWhy_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QStringList>("errors");
        const QStringList notSignedIn{QStringLiteral("not signed in")};
        const QStringList unreachable{QStringLiteral("网络异常，请稍后重试"),
                                      QStringLiteral("网络超时，请检查网络后重试")};
        for (const QStringList& args : {QStringList{"me"}, QStringList{"nodes"}, QStringList{"devices"},
                                        QStringList{"revoke", "1"}, QStringList{"ping"}}) {
            QTest::newRow(qPrintable(args[0] + QStringLiteral(" signed out")))
                << args << false << true << notSignedIn;
            QTest::newRow(qPrintable(args[0] + QStringLiteral(" unreachable")))
                << args << true << false << unreachable;
        }
        QTest::newRow("config signed out") << QStringList{"config", "lo-1"} << false << true << notSignedIn;
        QTest::newRow("config unreachable") << QStringList{"config", "lo-1"} << true << false << unreachable;
        QTest::newRow("config unknown line")
            << QStringList{"config", "nope-9"} << true << true << QStringList{QStringLiteral("线路不存在")};
        QTest::newRow("update check unreachable")
            << QStringList{"update", "check"} << false << false << unreachable;
        QTest::newRow("update download unreachable")
            << QStringList{"update", "download"} << false << false << unreachable;
    }
    void failuresSayWhy() {
        QFETCH(QStringList, args);
        QFETCH(bool, signedIn);
        QFETCH(bool, reachable);
        QFETCH(QStringList, errors);
        if (signedIn)
            this->signIn();
        else
            kes::Store::setToken(std::nullopt);
        // nothing listens on port 1 of loopback
        Run r = kesctl(args, {}, {}, reachable ? QString() : QStringLiteral("https://127.0.0.1:1"));
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.lines.size(), 1);
        QCOMPARE(r.lines[0].value("ok"), QJsonValue(false));
        QVERIFY2(errors.contains(r.lines[0].value("error").toString()), r.out.constData());
    }

    // What kes-host needs by hand: the service's own configurations for a line, as files.
    void configWritesTheServicesConfigurations_data() {
        QTest::addColumn<QString>("node");
        QTest::addColumn<bool>("withProxy");
        QTest::newRow("tunnel and fallback") << "lo-1" << true;
        QTest::newRow("tunnel only") << "hk-2" << false;
    }
    void configWritesTheServicesConfigurations() {
        QFETCH(QString, node);
        QFETCH(bool, withProxy);
        signIn();
        QTemporaryDir out;
        const Run r = kesctl({"config", node, out.path()});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.lines.size(), 1);
        const QString tunnel = out.filePath(node + ".conf");
        const QString proxy = out.filePath(node + "-proxy.json");
        QCOMPARE(r.lines[0].value("tunnel_conf").toString(), tunnel);
        QCOMPARE(r.lines[0].value("proxy_conf").toString(), withProxy ? proxy : QString());

        QFile conf(tunnel);
        QVERIFY(conf.open(QIODevice::ReadOnly));
        const QByteArray text = conf.readAll();
        QVERIFY(text.startsWith("[Interface]"));
        QVERIFY(text.contains("PrivateKey = "));
        QCOMPARE(conf.permissions() & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QCOMPARE(QFile::exists(proxy), withProxy);
        if (withProxy) {
            QFile json(proxy);
            QVERIFY(json.open(QIODevice::ReadOnly));
            const QJsonObject inbound =
                QJsonDocument::fromJson(json.readAll()).object().value("inbounds")[0].toObject();
            QCOMPARE(inbound.value("listen_port").toInt(), 10810);
        }
    }

    void configRefusesWhatIsNoPlainFileName_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("a path") << QStringList{"config", "../x"};
        QTest::newRow("hidden") << QStringList{"config", ".x"};
        QTest::newRow("no id") << QStringList{"config"};
    }
    void configRefusesWhatIsNoPlainFileName() {
        QFETCH(QStringList, args);
        signIn();
        const int before = svc_.requests().size();
        const Run r = kesctl(args);
        QCOMPARE(r.exitCode, 2);
        QVERIFY(!r.lines.value(0).value("error").toString().isEmpty());
        QCOMPARE(svc_.requests().size(), before);
    }
};

QTEST_GUILESS_MAIN(KesctlTest)
#include "kesctl_test.moc"
