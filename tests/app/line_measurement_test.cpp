#include "app/shell/line_measurement.h"
#include "fake_process_runner.h"
#include "http_stub.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace std::chrono_literals;

namespace {
// JSON written with single quotes, which keeps it readable here
QList<QJsonObject> nodesFrom(const char* json) {
    QList<QJsonObject> out;
    for (const QJsonValue& v : QJsonDocument::fromJson(QByteArray(json).replace('\'', '"')).array())
        out.append(v.toObject());
    return out;
}
} // namespace

class LineMeasurementTest : public QObject {
    Q_OBJECT
  private slots:
    void targetsAreDistinctInListOrder() {
        const QList<QJsonObject> nodes =
            nodesFrom("["
                      "{'id': 1, 'endpoint': 'hk1.example.com', 'probe': 'https://hk1.example.com/p'},"
                      "{'id': 2, 'endpoint': 'us1.example.com', 'probe': ''},"
                      "{'id': 3, 'endpoint': 'hk1.example.com', 'probe': 'https://hk1.example.com/p'},"
                      "{'id': 4, 'endpoint': 7, 'probe': 'https://jp.example.com/p'},"
                      "{'id': 5},"
                      "{'id': 6, 'endpoint': 'jp1.example.com', 'probe': null},"
                      "{'id': 7, 'endpoint': '', 'probe': 'https://hk1.example.com/p'}"
                      "]");
        const QStringList hosts{QStringLiteral("hk1.example.com"), QStringLiteral("us1.example.com"),
                                QStringLiteral("7"), QString(), QStringLiteral("jp1.example.com")};
        QCOMPARE(kes::pingHostsOf(nodes), hosts);
        const QStringList urls{QStringLiteral("https://hk1.example.com/p"),
                               QStringLiteral("https://jp.example.com/p")};
        QCOMPARE(kes::probeUrlsOf(nodes), urls);
        QVERIFY(kes::pingHostsOf({}).isEmpty());
    }

    void measuresEachTargetOnceWithPingsAndProbesTogether() {
        kes::test::HttpStub stub;
        kes::test::FakeProcessRunner pings;
        pings.answer = kes::ProcessOutput{QByteArray("time=42ms"), {}};
        pings.delay = 200ms;
        int pingsRunningAtProbe = -1;
        stub.onRequest = [&](const QByteArray&) { pingsRunningAtProbe = pings.running; };
        const QString probe = stub.url(QStringLiteral("/bytes/40000/10"));
        QList<QJsonObject> nodes;
        const auto node = [](const QString& id, const QString& endpoint, const QString& probeUrl) {
            QJsonObject o{{QStringLiteral("id"), id}, {QStringLiteral("endpoint"), endpoint}};
            if (!probeUrl.isNull())
                o.insert(QStringLiteral("probe"), probeUrl);
            return o;
        };
        nodes << node(QStringLiteral("a"), QStringLiteral("127.0.0.1"), probe)
              << node(QStringLiteral("b"), QStringLiteral("127.0.0.1"), probe) // same line twice
              << node(QStringLiteral("c"), QStringLiteral("127.0.0.2"), QString())
              << node(QStringLiteral("d"), QStringLiteral("-c 9999 127.0.0.3"), QStringLiteral(""));

        const kes::LineMeasurement m = QCoro::waitFor(kes::measureLines(nodes, pings.runner()));

        QCOMPARE(pings.calls.size(), 2); // the hostile endpoint never reaches the program
        QCOMPARE(pings.mostAtOnce, 2);
        QCOMPARE(stub.requests().size(), 1);
        QCOMPARE(pingsRunningAtProbe, 2); // the probe ran while the pings did
        QCOMPARE(m.pings.size(), 3);
        QCOMPARE(m.pings.value(QStringLiteral("127.0.0.1")), std::optional<double>(42.0));
        QCOMPARE(m.pings.value(QStringLiteral("127.0.0.2")), std::optional<double>(42.0));
        QVERIFY(m.pings.contains(QStringLiteral("-c 9999 127.0.0.3")));
        QVERIFY(!m.pings.value(QStringLiteral("-c 9999 127.0.0.3")));
        QCOMPARE(m.probes.keys(), QList<QString>{probe}); // nodes without a probe have no entry
        QVERIFY(m.probes.value(probe));
    }

    void nothingToMeasure() {
        kes::test::FakeProcessRunner pings;
        const kes::LineMeasurement m = QCoro::waitFor(kes::measureLines({}, pings.runner()));
        QVERIFY(m.pings.isEmpty() && m.probes.isEmpty());
        QCOMPARE(pings.calls.size(), 0);
    }
};

QTEST_GUILESS_MAIN(LineMeasurementTest)
#include "line_measurement_test.moc"
