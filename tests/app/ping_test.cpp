#include "app/platform/ping_command.h"
#include "app/services/ping.h"
#include "app/services/ping_output.h"
#include "app/timing.h"
#include "fake_process_runner.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <signal.h>

using namespace std::chrono_literals;

using FakeRunner = kes::test::FakeProcessRunner;

namespace {
kes::ProcessOutput output(const char* out, const char* err = "") {
    return {QByteArray(out), QByteArray(err)};
}
} // namespace

class PingTest : public QObject {
    Q_OBJECT
  private slots:
    void runsPingWithThePlatformArguments() {
        FakeRunner fake;
        fake.answer = output("time=20ms\ntime=22ms\ntime=24ms\n");
        const auto mean = QCoro::waitFor(kes::Ping::once(QStringLiteral("hk1.example.com"), fake.runner()));
        QCOMPARE(mean, std::optional<double>(22.0));
        QCOMPARE(fake.calls.size(), 1);
        QCOMPARE(fake.calls[0].program, kes::platform::pingProgram());
        QCOMPARE(fake.calls[0].arguments, kes::platform::pingArguments(QStringLiteral("hk1.example.com")));
        QCOMPARE(fake.calls[0].arguments.last(), QStringLiteral("hk1.example.com"));
        QCOMPARE(fake.calls[0].limit, kes::time::scaled(kes::timing::kPingProcess));
    }

    void readsBothOutputStreams() {
        FakeRunner fake;
        fake.answer = output("time=10ms\n", "time=30ms\n");
        QCOMPARE(QCoro::waitFor(kes::Ping::once(QStringLiteral("127.0.0.1"), fake.runner())),
                 std::optional<double>(20.0));
    }

    void failuresYieldNothing() {
        FakeRunner fake; // no answer: not started, timed out or crashed
        QCOMPARE(QCoro::waitFor(kes::Ping::once(QStringLiteral("127.0.0.1"), fake.runner())), std::nullopt);
        fake.answer = output("Request timed out.\r\n");
        QCOMPARE(QCoro::waitFor(kes::Ping::once(QStringLiteral("127.0.0.1"), fake.runner())), std::nullopt);
    }

    void hostileEndpointsNeverReachThePingProgram() {
        FakeRunner fake;
        fake.answer = output("time=5ms");
        const QStringList hostile{QStringLiteral("-t"), QStringLiteral("-l 65500 127.0.0.1"),
                                  QStringLiteral("a;reboot"), QString(), QString(5000, u'a')};
        for (const QString& h : hostile)
            QCOMPARE(QCoro::waitFor(kes::Ping::once(h, fake.runner())), std::nullopt);
        const kes::PingMap map = QCoro::waitFor(kes::Ping::many(hostile, fake.runner()));
        QCOMPARE(fake.calls.size(), 0);
        QCOMPARE(map.size(), hostile.size());
        for (const QString& h : hostile)
            QVERIFY(map.contains(h) && !map.value(h));
    }

    void manyPingsEveryDistinctHostAtOnce() {
        FakeRunner fake;
        fake.answer = output("time=7ms");
        fake.delay = 20ms;
        const QStringList hosts{QStringLiteral("127.0.0.1"), QStringLiteral("127.0.0.2"),
                                QStringLiteral("127.0.0.1"), QStringLiteral("-bad"),
                                QStringLiteral("127.0.0.3")};
        const kes::PingMap map = QCoro::waitFor(kes::Ping::many(hosts, fake.runner()));
        QCOMPARE(fake.calls.size(), 3);
        QCOMPARE(fake.mostAtOnce, 3);
        QCOMPARE(map.size(), 4);
        QCOMPARE(map.value(QStringLiteral("127.0.0.2")), std::optional<double>(7.0));
        QCOMPARE(map.value(QStringLiteral("-bad")), std::nullopt);
        QVERIFY(QCoro::waitFor(kes::Ping::many({}, fake.runner())).isEmpty());
    }

    // Thousands of lines never mean thousands of ping processes at once, and each line keeps its
    // own figure however the runs finish (here the later hosts answer first).
    void manyRunsABoundedNumberAtOnceAndKeepsEachHostsFigure() {
        FakeRunner fake;
        const int count = kes::Ping::kAtOnce * 3 + 5;
        QStringList hosts;
        for (int i = 0; i < count; ++i)
            hosts << QStringLiteral("127.0.%1.%2").arg(i / 200).arg(1 + i % 200);
        const auto indexOf = [&hosts](const QStringList& arguments) {
            return hosts.indexOf(arguments.last());
        };
        fake.answerOf = [&](const QStringList& arguments) {
            return std::optional<kes::ProcessOutput>(
                output(QByteArray("time=" + QByteArray::number(indexOf(arguments) + 1) + "ms").constData()));
        };
        fake.delayOf = [&](const QStringList& arguments) {
            return std::chrono::milliseconds(1 + (count - indexOf(arguments)) % 7);
        };
        const kes::PingMap map = QCoro::waitFor(kes::Ping::many(hosts, fake.runner()));
        QCOMPARE(fake.calls.size(), count);
        QCOMPARE(fake.mostAtOnce, kes::Ping::kAtOnce);
        QCOMPARE(map.size(), count);
        for (int i = 0; i < count; ++i)
            QCOMPARE(map.value(hosts[i]), std::optional<double>(i + 1));

        // the bound is a bound, not a quota: fewer hosts run all at once
        FakeRunner few;
        few.answer = output("time=3ms");
        QCOMPARE(QCoro::waitFor(kes::Ping::many(hosts.mid(0, 4), few.runner())).size(), 4);
        QCOMPARE(few.mostAtOnce, 4);
    }

    // The system runner: real processes, started directly.
    void systemRunnerCollectsOutput() {
        const QString program = QStringLiteral("sh");
        const QStringList args{QStringLiteral("-c"), QStringLiteral("echo out; echo 'a b;c' >&2; exit 3")};
        const auto out = QCoro::waitFor(kes::systemProcessRunner()(program, args, 10s));
        QVERIFY(out);
        QCOMPARE(out->standardOutput, QByteArray("out\n"));
        QCOMPARE(out->standardError, QByteArray("a b;c\n"));
    }

    void systemRunnerWithoutProgramYieldsNothing() {
        const QString program = QStringLiteral("kes-no-such-program");
        QCOMPARE(QCoro::waitFor(kes::systemProcessRunner()(program, {}, 10s)).has_value(), false);
        QCOMPARE(QCoro::waitFor(kes::Ping::once(QStringLiteral("127.0.0.1"),
                                                [](QString, QStringList a, std::chrono::milliseconds l) {
                                                    return kes::systemProcessRunner()(
                                                        QStringLiteral("kes-no-such-ping"), a, l);
                                                })),
                 std::nullopt);
    }

    void systemRunnerEndsAProgramPastItsLimit() {
        QTemporaryDir dir;
        const QString pidFile = dir.filePath(QStringLiteral("pid"));
        const QString program = QStringLiteral("sh");
        // One process that notes its id and would run far past the limit.
        const QStringList args{QStringLiteral("-c"),
                               QStringLiteral("echo $$ > '%1'; exec sleep 30").arg(pidFile)};
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(QCoro::waitFor(kes::systemProcessRunner()(program, args, 30ms)).has_value(), false);
        QVERIFY(clock.elapsed() < 250);
        // (On a loaded machine it may have been ended before it got as far as noting its id.)
        QFile f(pidFile);
        const pid_t pid =
            f.open(QIODevice::ReadOnly) ? static_cast<pid_t>(f.readAll().trimmed().toLongLong()) : 0;
        if (pid > 0)
            QTRY_VERIFY(::kill(pid, 0) != 0); // ended, not left running
    }

    void realPingOfLoopback() {
        if (QStandardPaths::findExecutable(kes::platform::pingProgram()).isEmpty())
            QSKIP("no ping program on this machine");
        // The product limit is scaled down here; give the real program its real time.
        const QString host = QStringLiteral("127.0.0.1");
        const auto out = QCoro::waitFor(kes::systemProcessRunner()(kes::platform::pingProgram(),
                                                                   kes::platform::pingArguments(host), 10s));
        QVERIFY(out);
        const auto mean = kes::meanEchoMs(QString::fromLatin1(out->standardOutput));
        QVERIFY2(mean && *mean >= 1.0, out->standardOutput + out->standardError);
    }
};

QTEST_GUILESS_MAIN(PingTest)
#include "ping_test.moc"
