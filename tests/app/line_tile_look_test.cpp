#include "app/shell/line_group.h"
#include "app/widgets/flag_badge_kind.h"
#include "app/widgets/line_tile_look.h"

#include <QTest>
#include <cmath>

using kes::FlagKind;
using kes::LineTileInput;
using kes::LineTileLook;
using Measure = LineTileLook::Measure;
using Trailing = LineTileLook::Trailing;

class LineTileLookTest : public QObject {
    Q_OBJECT
  private slots:
    void barsTable_data() {
        QTest::addColumn<double>("latency");
        QTest::addColumn<int>("bars");
        QTest::newRow("0") << 0.0 << 3;
        QTest::newRow("89.9") << 89.9 << 3;
        QTest::newRow("90") << 90.0 << 2;
        QTest::newRow("159.99") << 159.99 << 2;
        QTest::newRow("160") << 160.0 << 1;
        QTest::newRow("2000") << 2000.0 << 1;
        QTest::newRow("not a number") << std::nan("") << 1;
    }
    void barsTable() {
        QFETCH(double, latency);
        QFETCH(int, bars);
        QCOMPARE(kes::signalBarsLit(latency), bars);
    }

    void textsTable_data() {
        QTest::addColumn<double>("latency");
        QTest::addColumn<double>("mbps");
        QTest::addColumn<QString>("latencyText");
        QTest::addColumn<QString>("throughputText");
        QTest::newRow("whole latency gets its decimal") << 42.0 << 7.5 << "42.0 ms" << "· 7.5 Mbps";
        QTest::newRow("latency rounded to one decimal") << 12.345 << 23.4 << "12.3 ms" << "· 23 Mbps";
        QTest::newRow("10 has no decimals") << 1.0 << 10.0 << "1.0 ms" << "· 10 Mbps";
        QTest::newRow("9.96 is formatted, not compared again") << 1.0 << 9.96 << "1.0 ms" << "· 10.0 Mbps";
        QTest::newRow("below 1") << 0.04 << 0.04 << "0.0 ms" << "· 0.0 Mbps";
    }
    void textsTable() {
        QFETCH(double, latency);
        QFETCH(double, mbps);
        QFETCH(QString, latencyText);
        QFETCH(QString, throughputText);
        const LineTileLook look = kes::lineTileLook({latency, mbps, false, {}, false, false});
        QCOMPARE(look.latencyText, latencyText);
        QCOMPARE(look.throughputText, throughputText);
    }

    // Which measurement shows and which mark ends the row.
    void lookTable_data() {
        QTest::addColumn<LineTileInput>("in");
        QTest::addColumn<int>("measure");
        QTest::addColumn<int>("bars");
        QTest::addColumn<bool>("hasThroughput");
        QTest::addColumn<int>("trailing");
        const auto row = [](const char* name, LineTileInput in, Measure m, int bars, bool tp, Trailing t) {
            QTest::newRow(name) << in << int(m) << bars << tp << int(t);
        };
        row("latency only", {95.0, {}, false, {}, false, false}, Measure::Latency, 2, false, Trailing::Radio);
        row("latency wins over unreachable", {50.0, {}, true, QStringLiteral("desc"), false, false},
            Measure::Latency, 3, false, Trailing::Radio);
        row("latency and throughput", {200.0, 30.0, false, {}, false, false}, Measure::Latency, 1, true,
            Trailing::Radio);
        row("throughput without latency shows no figures", {{}, 30.0, false, QStringLiteral("d"), false, false},
            Measure::Subtitle, 0, false, Trailing::Radio);
        row("unreachable over subtitle", {{}, {}, true, QStringLiteral("d"), false, false}, Measure::Unreachable, 1,
            false, Trailing::Radio);
        row("subtitle", {{}, {}, false, QStringLiteral("d"), false, false}, Measure::Subtitle, 0, false,
            Trailing::Radio);
        row("nothing", {{}, {}, false, {}, false, false}, Measure::Nothing, 0, false, Trailing::Radio);
        row("locked", {{}, {}, false, {}, false, true}, Measure::Nothing, 0, false, Trailing::Lock);
        row("connecting and locked spins", {{}, {}, false, {}, true, true}, Measure::Nothing, 0, false,
            Trailing::Spinner);
    }
    void lookTable() {
        QFETCH(LineTileInput, in);
        QFETCH(int, measure);
        QFETCH(int, bars);
        QFETCH(bool, hasThroughput);
        QFETCH(int, trailing);
        const LineTileLook look = kes::lineTileLook(in);
        QCOMPARE(int(look.measure), measure);
        QCOMPARE(look.bars, bars);
        QCOMPARE(!look.throughputText.isEmpty(), hasThroughput);
        QCOMPARE(int(look.trailing), trailing);
    }

    void flagTable_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<int>("kind");
        QTest::newRow("hk") << "hk-1" << int(FlagKind::HongKong);
        QTest::newRow("HK upper case") << "HK3" << int(FlagKind::HongKong);
        QTest::newRow("Hk mixed, anything after") << "Hkxyz" << int(FlagKind::HongKong);
        QTest::newRow("us") << "us-west" << int(FlagKind::UnitedStates);
        QTest::newRow("jp") << "JP-tokyo" << int(FlagKind::Japan);
        QTest::newRow("sg gets the globe") << "sg-1" << int(FlagKind::Globe);
        QTest::newRow("auto") << "auto" << int(FlagKind::Globe);
        QTest::newRow("empty") << "" << int(FlagKind::Globe);
        QTest::newRow("h alone") << "h" << int(FlagKind::Globe);
    }
    void flagTable() {
        QFETCH(QString, id);
        QFETCH(int, kind);
        QCOMPARE(int(kes::flagKindOf(id)), kind);
    }

    void groupTable_data() {
        QTest::addColumn<QString>("region");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("group");
        QTest::newRow("region wins") << "香港" << "us-1" << "香港";
        QTest::newRow("region kept as written") << "HK" << "hk-1" << "HK";
        QTest::newRow("hk id") << "" << "hk-1" << "香港";
        QTest::newRow("us id") << "" << "us2" << "美国";
        QTest::newRow("jp id") << "" << "jp" << "日本";
        QTest::newRow("sg id") << "" << "sg-9" << "新加坡";
        QTest::newRow("upper-case HK is not Hong Kong") << "" << "HK-1" << "其他地区";
        QTest::newRow("other") << "" << "de-1" << "其他地区";
        QTest::newRow("empty id") << "" << "" << "其他地区";
    }
    void groupTable() {
        QFETCH(QString, region);
        QFETCH(QString, id);
        QFETCH(QString, group);
        QCOMPARE(kes::groupOf(region, id), group);
    }
};

Q_DECLARE_METATYPE(LineTileInput)
QTEST_GUILESS_MAIN(LineTileLookTest)
#include "line_tile_look_test.moc"
