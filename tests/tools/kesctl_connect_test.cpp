// kesctl's connection commands as a user runs them: separate processes against the devservice,
// each wiring the library to the real host core on the stand-in; the first connect downloads
// the tunnel component.
#include "tests/support/dev_service.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

using kes::test::DevService;

namespace {
struct Run {
    int exitCode = -1;
    QList<QJsonObject> lines;
    QJsonObject last() const { return lines.value(lines.size() - 1); }
    bool has(const QString& key, const QJsonValue& value) const {
        for (const QJsonObject& l : lines)
            if (l.value(key) == value)
                return true;
        return false;
    }
};
} // namespace

class KesctlConnectTest : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    DevService svc_;
    QProcessEnvironment env_;

    Run kesctl(const QStringList& args, int limitMs = 60000) {
        QProcess p;
        p.setProcessEnvironment(env_);
        p.start(QStringLiteral(KESCTL_PATH), args);
        p.closeWriteChannel();
        Run r;
        if (!p.waitForFinished(limitMs)) {
            p.kill();
            p.waitForFinished();
            return r;
        }
        r.exitCode = p.exitCode();
        for (const QByteArray& line : p.readAllStandardOutput().split('\n'))
            if (!line.isEmpty())
                r.lines << QJsonDocument::fromJson(line).object();
        return r;
    }

  private slots:
    void initTestCase() {
        QVERIFY(home_.isValid());
        for (const char* d : {"config", "data", "state"})
            QDir().mkpath(home_.filePath(d));
        QVERIFY2(svc_.start(), qPrintable(svc_.lastError()));
        env_ = QProcessEnvironment::systemEnvironment();
        env_.insert("XDG_CONFIG_HOME", home_.filePath("config"));
        env_.insert("XDG_DATA_HOME", home_.filePath("data"));
        env_.insert("XDG_STATE_HOME", home_.filePath("state"));
        env_.insert("KES_PASSWORD", DevService::demoPassword);
        // the exit probes' fresh TLS handshakes fit 10% of their limits on a loaded machine
        env_.insert("KES_TIME_SCALE", "0.1");
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        env_.insert("KES_LOCAL_PROXY_PORT", QString::number(s.serverPort()));
    }

    void connectStatusWatchDisconnect() {
        QCOMPARE(kesctl({"login", DevService::demoEmail}).exitCode, 0);

        Run connect = kesctl({"connect", "auto"});
        QCOMPARE(connect.exitCode, 0);
        const QJsonObject done = connect.last();
        QCOMPARE(done.value("ok"), QJsonValue(true));
        QCOMPARE(done.value("state").toString(), QStringLiteral("connected"));
        const QString node = done.value("node").toString();
        QVERIFY(!node.isEmpty());
        QVERIFY(done.value("exit_ip").toString().startsWith(QLatin1String("203.0.113.")));
        QVERIFY(connect.has("dialog", true)); // the first connect downloaded the tunnel component
        QVERIFY(connect.has("event", "connected"));
        QVERIFY(!connect.has("event", "connect_failed"));
        QVERIFY(QFile::exists(home_.filePath("data") + "/Kestrel/wireguard.exe"));

        Run status = kesctl({"status"});
        QCOMPARE(status.last().value("status").toString(), QStringLiteral("connected"));
        QCOMPARE(status.last().value("node").toString(), node);
        QCOMPARE(status.last().value("exit_ip"), done.value("exit_ip"));
        QCOMPARE(status.last().value("fallback"), QJsonValue(false));

        // the frame without a window adopts the connection and guards it
        Run watch = kesctl({"watch", "3"});
        QCOMPARE(watch.exitCode, 0);
        QVERIFY(watch.has("keepConnected", true));
        QVERIFY(watch.has("event", "exit_check"));
        QCOMPARE(watch.last().value("event").toString(), QStringLiteral("end"));

        // on to a proxy-only line, in a new process: the tunnel of the last one does not stay
        Run proxyOnly = kesctl({"connect", "tcp-1"});
        QCOMPARE(proxyOnly.exitCode, 0);
        QCOMPARE(proxyOnly.last().value("viaProxy"), QJsonValue(true));
        // a new process tells the fallback from the host, and its exit through it
        const QJsonObject viaProxy = kesctl({"status"}).last();
        QCOMPARE(viaProxy.value("exit_ip").toString(), QStringLiteral("127.0.0.1"));
        QCOMPARE(viaProxy.value("fallback"), QJsonValue(true));
        QCOMPARE(viaProxy.value("fallback_exit_ip"), proxyOnly.last().value("exit_ip"));
        // and so does the guard's frame started afterwards: the fallback that is up
        Run guarded = kesctl({"watch", "2"});
        QCOMPARE(guarded.exitCode, 0);
        bool fallbackUp = false;
        for (const QJsonObject& l : guarded.lines)
            fallbackUp = fallbackUp || (l.value("state") == QJsonValue("connected") &&
                                        l.value("viaProxy") == QJsonValue(true));
        QVERIFY(fallbackUp);
        QVERIFY(!guarded.has("viaProxy", false));

        Run disconnect = kesctl({"disconnect"});
        QCOMPARE(disconnect.exitCode, 0);
        QCOMPARE(disconnect.last().value("state").toString(), QStringLiteral("disconnected"));
        QCOMPARE(svc_.requests("/api/nodes/" + node + "/disconnect").size(), 1);
        QCOMPARE(kesctl({"status"}).last().value("status").toString(), QStringLiteral("disconnected"));
    }

    void connectFailuresExitNonZero() {
        Run unknown = kesctl({"connect", "no-such-line"});
        QCOMPARE(unknown.exitCode, 1);
        QVERIFY(unknown.has("toast", QStringLiteral("线路不存在")));
        QCOMPARE(unknown.last().value("ok"), QJsonValue(false));
        QCOMPARE(kesctl({"connect", "a", "b"}).exitCode, 2);
        QCOMPARE(kesctl({"watch", "-1"}).exitCode, 2);
    }

    // sing-box refuses the line's proxy configuration and ends at once: the user is told that the
    // fallback did not start, and nothing of it is left.
    void aFallbackSingboxRefusesIsToldAsNotStarted() {
        const QJsonObject refused{{"outbounds", QJsonArray{QJsonObject{{"type", "teleport"}}}}};
        QVERIFY(svc_.patchState({{"nodes", QJsonArray{QJsonObject{{"id", "tcp-bad"},
                                                                  {"name", "tcp-bad"},
                                                                  {"endpoint", "127.0.0.4"},
                                                                  {"region", "本地"},
                                                                  {"exit_ip", ""},
                                                                  {"mode", "singbox"},
                                                                  {"fallback", refused}}}}}));
        QCOMPARE(kesctl({"login", DevService::demoEmail}).exitCode, 0);
        // the start is watched long enough that a busy machine still sees the end
        const QProcessEnvironment usual = env_;
        env_.insert("KES_TIME_SCALE", "0.5");
        Run connect = kesctl({"connect", "tcp-bad"});
        env_ = usual;
        QCOMPARE(connect.exitCode, 1);
        QVERIFY(connect.has("toast", QStringLiteral("备用通道未能启动")));
        // the event says what happened: not "connected"
        QVERIFY(connect.has("event", "connect_failed"));
        QVERIFY(!connect.has("event", "connected"));
        QCOMPARE(connect.last().value("ok"), QJsonValue(false));
        QCOMPARE(kesctl({"status"}).last().value("status").toString(), QStringLiteral("disconnected"));
        QVERIFY(!QFile::exists(home_.filePath("data") + "/Kestrel/singbox-proxy.pid"));
        QVERIFY(svc_.reset(true));
    }
};

QTEST_GUILESS_MAIN(KesctlConnectTest)
#include "kesctl_connect_test.moc"
