#include "app/services/probe.h"
#include "app/timing.h"
#include "http_stub.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTest>

using OptStat = std::optional<kes::ProbeStat>;
Q_DECLARE_METATYPE(OptStat)

namespace {
OptStat stat(double mbps, int latencyMs) {
    return kes::ProbeStat{mbps, latencyMs};
}
qint64 scaledMs(std::chrono::milliseconds d) {
    return kes::time::scaled(d).count();
}
} // namespace

class ProbeTest : public QObject {
    Q_OBJECT
  private slots:
    void figures_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<qint64>("firstByteMs");
        QTest::addColumn<qint64>("totalMs");
        QTest::addColumn<OptStat>("expected");
        QTest::newRow("minimum size, one second")
            << qint64(32768) << qint64(40) << qint64(1000) << stat(0.3, 40);
        QTest::newRow("one byte short") << qint64(32767) << qint64(40) << qint64(1000) << OptStat();
        QTest::newRow("no time passed") << qint64(1 << 20) << qint64(0) << qint64(0) << OptStat();
        QTest::newRow("first byte at 0 ms uses the whole time")
            << qint64(1 << 20) << qint64(0) << qint64(500) << stat(16.8, 500);
        QTest::newRow("rounds half up") << qint64(1562500) << qint64(9) << qint64(1000) << stat(12.5, 9);
        QTest::newRow("fast loopback") << qint64(65536) << qint64(1) << qint64(2) << stat(262.1, 1);
    }
    void figures() {
        QFETCH(qint64, bytes);
        QFETCH(qint64, firstByteMs);
        QFETCH(qint64, totalMs);
        QFETCH(OptStat, expected);
        QCOMPARE(kes::Probe::statOf(bytes, firstByteMs, totalMs), expected);
    }

    void answersThatYieldNothing_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("32,767 bytes") << QStringLiteral("/bytes/32767/10");
        QTest::newRow("empty body") << QStringLiteral("/bytes/0/10");
        QTest::newRow("206") << QStringLiteral("/status/206");
        QTest::newRow("304") << QStringLiteral("/status/304");
        QTest::newRow("302") << QStringLiteral("/status/302");
        QTest::newRow("404") << QStringLiteral("/status/404");
        QTest::newRow("500") << QStringLiteral("/status/500");
        QTest::newRow("body cut short") << QStringLiteral("/cut");
        QTest::newRow("body goes silent") << QStringLiteral("/stall");
        QTest::newRow("headers never come") << QStringLiteral("/mute");
    }
    void answersThatYieldNothing() {
        QFETCH(QString, path);
        kes::test::HttpStub stub;
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(QCoro::waitFor(kes::Probe::once(stub.url(path))), OptStat());
        // the silence and header limits end a quiet server well before the next limit would
        QVERIFY2(clock.elapsed() < scaledMs(kes::timing::kLineProbeBudget),
                 qPrintable(QString::number(clock.elapsed())));
    }

    void measuresAWholeBody() {
        kes::test::HttpStub stub;
        const OptStat got = QCoro::waitFor(kes::Probe::once(stub.url(QStringLiteral("/bytes/32768/10"))));
        QVERIFY(got);
        QVERIFY(got->mbps > 0);
        QVERIFY(got->latencyMs >= 1);
        QCOMPARE(stub.requests().size(), 1);
        QVERIFY(stub.requests()[0].toLower().contains("\r\ncache-control: no-cache"));
    }

    void latencyIsTheFirstBodyByte() {
        kes::test::HttpStub stub;
        const int lateMs = static_cast<int>(scaledMs(kes::timing::kLineProbeSilence) / 2);
        const OptStat got =
            QCoro::waitFor(kes::Probe::once(stub.url(QStringLiteral("/late/%1").arg(lateMs))));
        QVERIFY(got);
        QVERIFY2(got->latencyMs >= lateMs, qPrintable(QString::number(got->latencyMs)));
    }

    void piecesWithinTheSilenceLimitKeepItGoing() {
        kes::test::HttpStub stub;
        // eight pieces, each gap a quarter of the silence limit: together longer than one limit
        const int gapMs = static_cast<int>(scaledMs(kes::timing::kLineProbeSilence) / 4);
        const OptStat got =
            QCoro::waitFor(kes::Probe::once(stub.url(QStringLiteral("/drip/8/%1").arg(gapMs))));
        QVERIFY(got);
        QVERIFY(got->latencyMs >= gapMs);
    }

    void unreachableOrUnsuitableUrlsYieldNothing_data() {
        QTest::addColumn<QString>("url");
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost, 0);
        const quint16 port = closed.serverPort();
        closed.close();
        QTest::newRow("refused") << QStringLiteral("http://127.0.0.1:%1/bytes/65536/10").arg(port);
        QTest::newRow("file scheme") << QStringLiteral("file:///etc/hostname");
        QTest::newRow("data scheme") << QStringLiteral("data:text/plain,xxxxxxxx");
        QTest::newRow("no host") << QStringLiteral("http:///bytes/65536");
        QTest::newRow("not a url") << QStringLiteral("::::");
        QTest::newRow("empty") << QString();
    }
    void unreachableOrUnsuitableUrlsYieldNothing() {
        QFETCH(QString, url);
        QCOMPARE(QCoro::waitFor(kes::Probe::once(url)), OptStat());
    }

    void manyProbesInOrderWithinTheBudget() {
        kes::test::HttpStub stub;
        // each probe takes 22% of the budget, so the sixth and later start past it
        const int lateMs = static_cast<int>(scaledMs(kes::timing::kLineProbeBudget) * 22 / 100);
        QStringList urls;
        for (int i = 0; i < 20; ++i)
            urls << stub.url(QStringLiteral("/late/%1?n=%2").arg(lateMs).arg(i));
        // the late answer is well within the silence limit only at this test's time scale
        QVERIFY(lateMs < scaledMs(kes::timing::kLineProbeSilence));
        QElapsedTimer clock;
        clock.start();
        const kes::ProbeMap map = QCoro::waitFor(kes::Probe::many(urls));
        QCOMPARE(map.size(), urls.size());
        int probed = 0;
        for (const QString& u : urls)
            probed += map.value(u).has_value() ? 1 : 0;
        QVERIFY2(probed >= 4 && probed <= 5, qPrintable(QString::number(probed)));
        for (int i = 0; i < urls.size(); ++i)
            QCOMPARE(map.value(urls[i]).has_value(), i < probed); // only a prefix was probed
        QCOMPARE(stub.requests().size(), probed);                 // the rest never left the client
    }

    void manyOfNothing() {
        QVERIFY(QCoro::waitFor(kes::Probe::many({})).isEmpty());
        kes::test::HttpStub stub;
        const QString u = stub.url(QStringLiteral("/bytes/40000/10"));
        const kes::ProbeMap map = QCoro::waitFor(kes::Probe::many({u, u}));
        QCOMPARE(map.size(), 1);
        QVERIFY(map.value(u));
        QCOMPARE(stub.requests().size(), 1);
    }
};

QTEST_GUILESS_MAIN(ProbeTest)
#include "probe_test.moc"
