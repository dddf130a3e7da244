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
               const QString& origin = {}, const QHash<QString, QString>& extraEnv = {}) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!origin.isEmpty())
            env.insert(QStringLiteral("KES_SERVICE_ORIGIN"), origin);
        for (auto it = extraEnv.begin(); it != extraEnv.end(); ++it)
            env.insert(it.key(), it.value());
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

    // A failure is said once on stderr, in one line that starts with the command, and that line
    // has the failure's cause (or, without one, its error).
    static void saidOnStderr(const Run& r, const QString& command) {
        const QList<QByteArray> said = r.err.trimmed().split('\n');
        QVERIFY2(said.size() == 1, r.err.constData());
        QVERIFY2(said[0].startsWith("kesctl " + command.toUtf8() + ": "), r.err.constData());
        const QJsonObject failure = r.lines.value(r.lines.size() - 1);
        const QString expected = failure.value("cause").toString(failure.value("error").toString());
        QVERIFY2(QString::fromUtf8(said[0]).endsWith(expected), r.err.constData());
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

    // The same checks for every command, before anything runs: what is wrong and the usage,
    // which starts with "kesctl".
    void usageErrors_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("says");
        QTest::newRow("no command") << QStringList{} << QString();
        QTest::newRow("unknown command") << QStringList{"fly"} << "unknown command fly";
        QTest::newRow("unknown option") << QStringList{"--bogus"} << "unknown option --bogus";
        QTest::newRow("revoke without id") << QStringList{"revoke"} << "missing <device id>";
        QTest::newRow("revoke with text") << QStringList{"revoke", "abc"} << "the device id must be a number";
        QTest::newRow("revoke nosuchdevice")
            << QStringList{"revoke", "nosuchdevice"} << "the device id must be a number";
        QTest::newRow("login without email") << QStringList{"login"} << "missing <email>";
        QTest::newRow("register one word") << QStringList{"register", "send-code"} << "missing <email>";
        QTest::newRow("ping option without value")
            << QStringList{"ping", "--exclude"} << "--exclude needs a value";
        QTest::newRow("watch not a number")
            << QStringList{"watch", "soon"} << "the seconds must be a whole number";
        QTest::newRow("update no such action") << QStringList{"update", "fly"} << "no such action: fly";
        QTest::newRow("component without a kind") << QStringList{"component"} << "missing tunnel|proxy";
        QTest::newRow("component of an unknown kind")
            << QStringList{"component", "kernel"} << "no such component: kernel";
        QTest::newRow("prefs unknown name") << QStringList{"prefs", "theme"} << "no preference theme";
        QTest::newRow("prefs value it does not take")
            << QStringList{"prefs", "appearance", "tray"} << "appearance is one of light, dark, system, not tray";
        // a word too many, for every command
        const QList<QStringList> extra{{"me", "extra"},
                                       {"nodes", "extra"},
                                       {"ping", "extra"},
                                       {"ping", "--exclude", "hk-1", "extra"},
                                       {"logout", "extra"},
                                       {"devices", "extra"},
                                       {"revoke", "1", "extra"},
                                       {"plans", "extra"},
                                       {"buy", "month", "extra"},
                                       {"config", "lo-1", ".", "extra"},
                                       {"connect", "lo-1", "extra"},
                                       {"status", "extra"},
                                       {"disconnect", "extra"},
                                       {"watch", "1", "extra"},
                                       {"login", "a@b.c", "pw", "extra"},
                                       {"register", "a@b.c", "123456", "extra"},
                                       {"update", "install", "pkg.exe", "extra"},
                                       {"prefs", "autostart", "on", "extra"}};
        for (const QStringList& args : extra)
            QTest::newRow(qPrintable(args.join(' '))) << args << "unexpected extra";
    }
    void usageErrors() {
        QFETCH(QStringList, args);
        QFETCH(QString, says);
        const int before = svc_.requests().size();
        const Run r = kesctl(args);
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(svc_.requests().size(), before); // refused before it ran
        if (says.isEmpty())
            return;
        QCOMPARE(r.lines.size(), 1);
        const QString error = r.lines[0].value("error").toString();
        QVERIFY2(error.startsWith(says), qPrintable(error));
        if (!args[0].startsWith('-') && args[0] != QLatin1String("fly"))
            QVERIFY2(error.contains("; usage: kesctl " + args[0]), qPrintable(error));
        saidOnStderr(r, args[0]);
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
        QTest::addColumn<QString>("cause"); // how the cause begins; empty: no cause beyond the error
        const QStringList notSignedIn{QStringLiteral("not signed in")};
        const QStringList unreachable{QStringLiteral("网络异常，请稍后重试"),
                                      QStringLiteral("网络超时，请检查网络后重试")};
        const QString noToken = QStringLiteral("not signed in: no token is stored here");
        // nothing listens on port 1 of loopback
        const QString refused = QStringLiteral("https://127.0.0.1:1/api/%1: connection refused");
        const QList<QPair<QStringList, QString>> signedInCommands{
            {{"me"}, "me"},           {{"nodes"}, "nodes"},
            {{"devices"}, "devices"}, {{"revoke", "1"}, "devices/revoke"},
            {{"ping"}, "nodes"},      {{"connect", "lo-1"}, "me"},
            {{"connect"}, "me"},      {{"config", "lo-1"}, "nodes/lo-1/connect"}};
        for (const auto& [args, path] : signedInCommands) {
            const QString name = args.join(' ');
            QTest::newRow(qPrintable(name + QStringLiteral(" signed out")))
                << args << false << true << notSignedIn << noToken;
            QTest::newRow(qPrintable(name + QStringLiteral(" unreachable")))
                << args << true << false << unreachable << refused.arg(path);
        }
        QTest::newRow("config unknown line") << QStringList{"config", "nope-9"} << true << true
                                             << QStringList{QStringLiteral("线路不存在")} << QString();
        QTest::newRow("update check unreachable")
            << QStringList{"update", "check"} << false << false << unreachable << refused.arg("version");
        QTest::newRow("update download unreachable")
            << QStringList{"update", "download"} << false << false << unreachable << refused.arg("version");
    }
    void failuresSayWhy() {
        QFETCH(QStringList, args);
        QFETCH(bool, signedIn);
        QFETCH(bool, reachable);
        QFETCH(QStringList, errors);
        QFETCH(QString, cause);
        if (signedIn)
            this->signIn();
        else
            kes::Store::setToken(std::nullopt);
        Run r = kesctl(args, {}, {}, reachable ? QString() : QStringLiteral("https://127.0.0.1:1"));
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.lines.size(), 1);
        QCOMPARE(r.lines[0].value("ok"), QJsonValue(false));
        QVERIFY2(errors.contains(r.lines[0].value("error").toString()), r.out.constData());
        QVERIFY2(r.lines[0].value("cause").toString().startsWith(cause), r.out.constData());
        QCOMPARE(r.lines[0].contains("cause"), !cause.isEmpty());
        saidOnStderr(r, args[0]);
    }

    // What happened on the way to the service, in the words a person can act on.
    void causesOnTheWay_data() {
        QTest::addColumn<QString>("fault"); // tls, delay or html
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("cause");
        QTest::newRow("an unknown certificate") << "tls"
                                                << "网络异常，请稍后重试"
                                                << "/api/me: TLS verification failed: ";
        // 5% of the 12 s limit
        QTest::newRow("no answer in time") << "delay"
                                           << "网络超时，请检查网络后重试"
                                           << "/api/me: timed out after 0.6 s";
        QTest::newRow("an HTML error page") << "html"
                                            << "网络异常，请稍后重试"
                                            << "/api/me: HTTP 502 with a reply that is not a JSON object";
    }
    void causesOnTheWay() {
        QFETCH(QString, fault);
        QFETCH(QString, error);
        QFETCH(QString, cause);
        signIn();
        QHash<QString, QString> env;
        QTemporaryDir other;
        if (fault == QLatin1String("tls")) {
            // a CA of its own, which did not sign the service's certificate
            const QString ca = other.filePath("other-ca.pem");
            QCOMPARE(
                QProcess::execute("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt",
                                              "ec_paramgen_curve:P-256", "-nodes", "-subj", "/CN=other",
                                              "-days", "1", "-keyout", other.filePath("k.pem"), "-out", ca}),
                0);
            env.insert("KES_EXTRA_CA", ca);
        } else if (fault == QLatin1String("delay")) {
            QVERIFY(svc_.fault("/api/me", {{"delay_ms", 3000}}));
        } else {
            QVERIFY(svc_.fault(
                "/api/me",
                {{"status", 502}, {"body", "<html>bad gateway</html>"}, {"content_type", "text/html"}}));
        }
        const Run r = kesctl({"me"}, {}, {}, {}, env);
        QVERIFY(svc_.reset());
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.lines.size(), 1);
        QCOMPARE(r.lines[0].value("error").toString(), error);
        QVERIFY2(r.lines[0].value("cause").toString().startsWith(svc_.origin() + cause), r.out.constData());
        saidOnStderr(r, "me");
    }

    // Signing out where the service cannot be told: the token is forgotten all the same, and
    // the command says that the service still counts the device as signed in.
    void logoutUnreachableForgetsAndSaysSo() {
        signIn();
        const Run r = kesctl({"logout"}, {}, {}, QStringLiteral("https://127.0.0.1:1"));
        QCOMPARE(r.exitCode, 1);
        QCOMPARE(r.lines.size(), 1);
        QCOMPARE(r.lines[0].value("ok"), QJsonValue(false));
        QCOMPARE(r.lines[0].value("forgotten"), QJsonValue(true));
        QCOMPARE(r.lines[0].value("service_told"), QJsonValue(false));
        QVERIFY2(
            r.lines[0].value("cause").toString().startsWith(
                "the token is forgotten here, but the service was not told (https://127.0.0.1:1/api/logout: "
                "connection refused)"),
            r.out.constData());
        saidOnStderr(r, "logout");
        QVERIFY(!kes::Store::token());

        signIn();
        const Run told = kesctl({"logout"});
        QCOMPARE(told.exitCode, 0);
        QCOMPARE(told.lines.value(0).value("service_told"), QJsonValue(true));
        QVERIFY(told.err.isEmpty());
        QVERIFY(!kes::Store::token());
    }

    // The guard's frame tells a stored token the service cannot be asked about from no token.
    void watchSaysWhyItCannotStart_data() {
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("cause");
        QTest::newRow("signed out") << false << "not signed in"
                                    << "not signed in: no token is stored here";
        QTest::newRow("unreachable") << true << "网络异常，请稍后重试"
                                     << "https://127.0.0.1:1/api/me: connection refused";
    }
    void watchSaysWhyItCannotStart() {
        QFETCH(bool, signedIn);
        QFETCH(QString, error);
        QFETCH(QString, cause);
        if (signedIn)
            signIn();
        else
            kes::Store::setToken(std::nullopt);
        const Run r =
            kesctl({"watch", "5"}, {}, {}, signedIn ? QStringLiteral("https://127.0.0.1:1") : QString());
        QCOMPARE(r.exitCode, 1);
        QJsonObject failure;
        for (const QJsonObject& l : r.lines)
            if (l.value("ok") == QJsonValue(false))
                failure = l;
        QCOMPARE(failure.value("error").toString(), error);
        QVERIFY2(failure.value("cause").toString().startsWith(cause), r.out.constData());
        QVERIFY2(r.err.contains("kesctl watch: " + cause.toUtf8()), r.err.constData());
    }

    // What kes-host needs by hand: the service's own configurations for a line, as files.
    // The preferences as a person sets them from the terminal, in the file the window reads; a
    // damaged value reads as the default and the next set replaces it, keeping the rest.
    void prefsReadAndWrite() {
        const QString file = home_.path() + "/Kestrel/prefs/kes_prefs.json";
        Run all = kesctl({"prefs"});
        QCOMPARE(all.exitCode, 0);
        QCOMPARE(all.lines.value(0).value("close_action").toString(), QStringLiteral("quit"));
        QCOMPARE(all.lines.value(0).value("autostart").toString(), QStringLiteral("off"));
        QCOMPARE(all.lines.value(0).value("auto_connect").toString(), QStringLiteral("off"));
        QCOMPARE(all.lines.value(0).value("appearance").toString(), QStringLiteral("light"));

        Run set = kesctl({"prefs", "close_action", "tray"});
        QCOMPARE(set.exitCode, 0);
        QCOMPARE(set.lines.value(0).value("value").toString(), QStringLiteral("tray"));
        Run one = kesctl({"prefs", "close_action"});
        QCOMPARE(one.lines.value(0).value("value").toString(), QStringLiteral("tray"));
        QCOMPARE(one.lines.value(0).value("values").toArray(), QJsonArray({"quit", "tray"}));

        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QJsonObject stored = QJsonDocument::fromJson(f.readAll()).object();
        f.close();
        stored.insert("kes_appearance", "neon");
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QJsonDocument(stored).toJson());
        f.close();
        QCOMPARE(kesctl({"prefs", "appearance"}).lines.value(0).value("value").toString(), QStringLiteral("light"));
        QCOMPARE(kesctl({"prefs", "appearance", "system"}).exitCode, 0);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QJsonObject after = QJsonDocument::fromJson(f.readAll()).object();
        QCOMPARE(after.value("kes_appearance").toString(), QStringLiteral("system"));
        QCOMPARE(after.value("kes_close_action").toString(), QStringLiteral("tray"));
        QCOMPARE(after.value("kes_device"), stored.value("kes_device")); // the rest as it was
        QCOMPARE(after.size(), stored.size());
        QCOMPARE(kesctl({"prefs", "close_action", "quit"}).exitCode, 0);
    }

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
