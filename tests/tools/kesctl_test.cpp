#include "app/services/store.h"
#include "tests/support/dev_service.h"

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

    Run kesctl(const QStringList& args, const QByteArray& stdinText = {}, const QString& password = {}) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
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
    }
    void usageErrors() {
        QFETCH(QStringList, args);
        QCOMPARE(kesctl(args).exitCode, 2);
    }
};

QTEST_GUILESS_MAIN(KesctlTest)
#include "kesctl_test.moc"
