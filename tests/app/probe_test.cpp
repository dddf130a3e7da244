// The throughput probe against the devservice's probe resources (HTTPS with the dev CA). Delays
// inside the devservice are real milliseconds; the probe's limits run at this test's time scale.
#include "app/services/probe.h"
#include "app/timing.h"
#include "http_stub.h"
#include "tests/support/dev_service.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTest>

using OptStat = std::optional<kes::ProbeStat>;
Q_DECLARE_METATYPE(OptStat)

namespace {
OptStat stat(double mbps, int latencyMs) {
    return kes::ProbeStat{mbps, latencyMs};
}
int scaledMs(std::chrono::milliseconds d) {
    return kes::time::scaledMs(d);
}
// A whole body in under a millisecond is not measured, so loopback bodies are paced.
constexpr int kPacedRate = 3276800; // bytes per second: 32 KiB in 10 ms
} // namespace

class ProbeTest : public QObject {
    Q_OBJECT
    kes::test::DevService service_;

    QString url(const QString& target) const { return service_.url(target); }

  private slots:
    void initTestCase() { QVERIFY2(service_.start(), qPrintable(service_.lastError())); }
    void init() { QVERIFY(service_.reset()); }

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
        QTest::newRow("one decimal") << qint64(1562500) << qint64(9) << qint64(1000) << stat(12.5, 9);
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
        QTest::addColumn<QString>("target");
        const QString paced = QStringLiteral("&rate=%1").arg(kPacedRate);
        const int silence = scaledMs(kes::timing::kLineProbeSilence);
        const int head = scaledMs(kes::timing::kLineProbeHead);
        QTest::newRow("32,767 bytes") << QStringLiteral("/probe/32767?x=1") + paced;
        QTest::newRow("empty body") << QStringLiteral("/probe/0");
        QTest::newRow("206") << QStringLiteral("/probe/65536?status=206") + paced;
        QTest::newRow("304") << QStringLiteral("/probe/65536?status=304");
        QTest::newRow("302") << QStringLiteral("/probe/65536?status=302") + paced;
        QTest::newRow("404") << QStringLiteral("/probe/65536?status=404") + paced;
        QTest::newRow("500") << QStringLiteral("/probe/65536?status=500") + paced;
        QTest::newRow("silent past the limit") << QStringLiteral("/probe/65536?pause_ms=%1").arg(silence * 3);
        QTest::newRow("head past its limit") << QStringLiteral("/probe/65536?first_byte_ms=%1").arg(head * 3);
        QTest::newRow("not a size") << QStringLiteral("/probe/lots");
    }
    void answersThatYieldNothing() {
        QFETCH(QString, target);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(QCoro::waitFor(kes::Probe::once(url(target))), OptStat());
        // every limit ends a quiet server long before the budget of a whole round
        QVERIFY2(clock.elapsed() < scaledMs(kes::timing::kLineProbeBudget),
                 qPrintable(QString::number(clock.elapsed())));
    }

    // A piece every few ms, never silent, but the whole body would take hours: the probe ends at
    // its own limit rather than holding up the measurement.
    void aBodyThatNeverEndsEndsTheProbe() {
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(QCoro::waitFor(kes::Probe::once(url(QStringLiteral("/probe/1000000000?rate=65536")))),
                 OptStat());
        QVERIFY2(clock.elapsed() <
                     scaledMs(kes::timing::kLineProbeWhole) + scaledMs(kes::timing::kLineProbeSilence),
                 qPrintable(QString::number(clock.elapsed())));
    }

    void bodiesCutShortYieldNothing() {
        QVERIFY(service_.fault(QStringLiteral("/probe/65536"),
                               QJsonObject{{QStringLiteral("mode"), QStringLiteral("cut_at")},
                                           {QStringLiteral("cut_at"), 40000}}));
        QCOMPARE(
            QCoro::waitFor(kes::Probe::once(url(QStringLiteral("/probe/65536?rate=%1").arg(kPacedRate)))),
            OptStat());
        QVERIFY(service_.fault(QStringLiteral("/probe/65536"),
                               QJsonObject{{QStringLiteral("mode"), QStringLiteral("cut")}}));
        QCOMPARE(QCoro::waitFor(kes::Probe::once(url(QStringLiteral("/probe/65536")))), OptStat());
    }

    void measuresAWholeBody() {
        const QString target = QStringLiteral("/probe/32768?rate=%1").arg(kPacedRate / 2); // at least 20 ms
        const OptStat got = QCoro::waitFor(kes::Probe::once(url(target)));
        QVERIFY(got);
        QVERIFY2(got->mbps > 0 && got->mbps <= 13.2,
                 qPrintable(QString::number(got->mbps))); // 32 KiB in >= 20 ms
        QCOMPARE(got->mbps, QString::number(got->mbps, 'f', 1).toDouble());
        QVERIFY(got->latencyMs >= 1);
        const QJsonArray requests = service_.requests(QStringLiteral("/probe/32768"));
        QCOMPARE(requests.size(), 1);
        const QJsonObject headers = requests[0].toObject().value(QStringLiteral("headers")).toObject();
        QCOMPARE(headers.value(QStringLiteral("cache-control")).toString(), QStringLiteral("no-cache"));
        // bytes on the wire: no compressed body inflated behind the count
        QCOMPARE(headers.value(QStringLiteral("accept-encoding")).toString(), QStringLiteral("identity"));
    }

    void bodyWithoutLengthEndsWithTheConnection() {
        const QString target = QStringLiteral("/probe/65536?no_length=1&rate=%1").arg(kPacedRate);
        QVERIFY(QCoro::waitFor(kes::Probe::once(url(target))));
    }

    void latencyIsTheFirstBodyByte() {
        const int lateMs = scaledMs(kes::timing::kLineProbeHead) / 2;
        const QString target =
            QStringLiteral("/probe/65536?first_byte_ms=%1&rate=%2").arg(lateMs).arg(kPacedRate);
        const OptStat got = QCoro::waitFor(kes::Probe::once(url(target)));
        QVERIFY(got);
        QVERIFY2(got->latencyMs >= lateMs, qPrintable(QString::number(got->latencyMs)));
    }

    void pausesWithinTheSilenceLimitKeepItGoing() {
        const int pauseMs = scaledMs(kes::timing::kLineProbeSilence) / 2;
        const QString target = QStringLiteral("/probe/65536?pause_ms=%1").arg(pauseMs);
        QElapsedTimer whole;
        whole.start();
        const OptStat got = QCoro::waitFor(kes::Probe::once(url(target)));
        const qint64 wholeMs = whole.elapsed();
        QVERIFY(got);
        // The first byte came before the pause. Against the whole time rather than the pause
        // alone: a loaded machine may take longer than the pause to hand over the first byte.
        QVERIFY2(got->latencyMs + pauseMs <= wholeMs + 1,
                 qPrintable(QStringLiteral("latency %1 ms, pause %2 ms, whole %3 ms")
                                .arg(got->latencyMs)
                                .arg(pauseMs)
                                .arg(wholeMs)));
    }

    void unreachableOrUnsuitableUrlsYieldNothing() {
        QTcpServer closed;
        closed.listen(QHostAddress::LocalHost, 0);
        const quint16 port = closed.serverPort();
        closed.close();
        kes::test::HttpStub plain; // speaks plain HTTP, so a TLS handshake with it fails
        const QStringList urls{
            QStringLiteral("https://127.0.0.1:%1/probe/65536").arg(port),
            QStringLiteral("https://127.0.0.1:%1/bytes/65536/10").arg(plain.port()),
            QStringLiteral("file:///etc/hostname"),
            QStringLiteral("data:text/plain,xxxxxxxx"),
            QStringLiteral("http:///probe/65536"),
            QStringLiteral("::::"),
            QString(),
        };
        for (const QString& u : urls)
            QVERIFY2(!QCoro::waitFor(kes::Probe::once(u)), qPrintable(u));
    }

    void manyProbesOneAfterAnotherWithinTheBudget() {
        // each probe takes at least 15% of the budget, so the eighth and later start past it
        const int lateMs = scaledMs(kes::timing::kLineProbeBudget) * 15 / 100;
        QVERIFY(lateMs < scaledMs(kes::timing::kLineProbeHead)); // each on its own would succeed
        QStringList urls;
        for (int i = 0; i < 20; ++i)
            urls << url(QStringLiteral("/probe/32768?first_byte_ms=%1&rate=%2&n=%3")
                            .arg(lateMs)
                            .arg(kPacedRate)
                            .arg(i));
        const kes::ProbeMap map = QCoro::waitFor(kes::Probe::many(urls));
        QCOMPARE(map.size(), urls.size());
        int probed = 0;
        for (const QString& u : urls)
            probed += map.value(u).has_value() ? 1 : 0;
        // a slow machine fits fewer, but the first probes always start and the last ones never do
        QVERIFY2(probed >= 2 && probed <= 7, qPrintable(QString::number(probed)));
        for (int i = 0; i < urls.size(); ++i)
            QCOMPARE(map.value(urls[i]).has_value(), i < probed); // only a prefix was probed
        const QJsonArray requests = service_.requests(QStringLiteral("/probe/32768"));
        QCOMPARE(requests.size(), probed);        // the rest never left the client
        for (int i = 1; i < requests.size(); ++i) // strictly one after another
            QVERIFY(requests[i].toObject().value(QStringLiteral("at_ms")).toDouble() -
                        requests[i - 1].toObject().value(QStringLiteral("at_ms")).toDouble() >=
                    lateMs);
    }

    void manyOfNothingOrTheSameUrl() {
        QVERIFY(QCoro::waitFor(kes::Probe::many({})).isEmpty());
        const QString u = url(QStringLiteral("/probe/40000?rate=%1").arg(kPacedRate));
        const kes::ProbeMap map = QCoro::waitFor(kes::Probe::many({u, u}));
        QCOMPARE(map.size(), 1);
        QVERIFY(map.value(u));
        QCOMPARE(service_.requests(QStringLiteral("/probe/40000")).size(), 1);
    }
};

QTEST_GUILESS_MAIN(ProbeTest)
#include "probe_test.moc"
