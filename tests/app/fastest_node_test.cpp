#include "app/shell/fastest_node.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using OptText = std::optional<QString>;
Q_DECLARE_METATYPE(OptText)

namespace {
// JSON written with single quotes, which keeps the tables readable
QJsonDocument json(const char* text) {
    return QJsonDocument::fromJson(QByteArray(text).replace('\'', '"'));
}

QList<QJsonObject> nodesOf(const char* text) {
    QList<QJsonObject> out;
    for (const QJsonValue& v : json(text).array())
        out.append(v.toObject());
    return out;
}

// {'endpoint': ms or null}
kes::PingMap pingsOf(const char* text) {
    kes::PingMap out;
    const QJsonObject o = json(text).object();
    for (auto it = o.begin(); it != o.end(); ++it)
        out.insert(it.key(), it->isDouble() ? std::optional<double>(it->toDouble()) : std::nullopt);
    return out;
}

// {'url': [mbps, latencyMs] or null}
kes::ProbeMap probesOf(const char* text) {
    kes::ProbeMap out;
    const QJsonObject o = json(text).object();
    for (auto it = o.begin(); it != o.end(); ++it) {
        const QJsonArray a = it->toArray();
        out.insert(it.key(), a.size() == 2 ? std::optional<kes::ProbeStat>(
                                                 kes::ProbeStat{a[0].toDouble(), a[1].toInt()})
                                           : std::nullopt);
    }
    return out;
}

QJsonObject nodeOf(const char* text) {
    return json(text).object();
}
} // namespace

class FastestNodeTest : public QObject {
    Q_OBJECT
  private slots:
    void choice_data() {
        QTest::addColumn<QString>("nodes");
        QTest::addColumn<QString>("pings");
        QTest::addColumn<QString>("probes");
        QTest::addColumn<OptText>("exclude");
        QTest::addColumn<OptText>("chosen");
        const auto row = [](const char* name, const char* nodes, const char* pings, const char* probes,
                            OptText exclude, OptText chosen) {
            QTest::newRow(name) << QString::fromUtf8(nodes) << QString::fromUtf8(pings)
                                << QString::fromUtf8(probes) << exclude << chosen;
        };
        const OptText none;
        const auto id = [](const char* s) { return OptText(QString::fromUtf8(s)); };

        row("empty list", "[]", "{}", "{}", none, none);
        row("empty list with exclude", "[]", "{}", "{}", id("a"), none);

        // nothing measured
        row("unmeasured: first hk",
            "[{'id':'u','endpoint':'us1.x'},{'id':'g','endpoint':'hkg1.x'},"
            "{'id':'h2','endpoint':'HK-2.x'},{'id':'h1','endpoint':'hk1.x'}]",
            "{}", "{}", none, id("h2"));
        row("unmeasured: no hk, first node", "[{'id':'j','endpoint':'jp1.x'},{'id':'u','endpoint':'us1.x'}]",
            "{}", "{}", none, id("j"));
        row("unmeasured: excluded hk skipped",
            "[{'id':'u','endpoint':'us1.x'},{'id':'h1','endpoint':'hk1.x'},"
            "{'id':'h2','endpoint':'hk2.x'}]",
            "{}", "{}", id("h1"), id("h2"));
        row("unmeasured: only hk excluded, first other",
            "[{'id':'h1','endpoint':'hk1.x'},"
            "{'id':'u','endpoint':'us1.x'}]",
            "{}", "{}", id("h1"), id("u"));
        row("unmeasured: the only node excluded", "[{'id':'a','endpoint':'hk1.x'}]", "{}", "{}", id("a"),
            id("a"));
        row("unmeasured: unreachable pings and failed probes count as unmeasured",
            "[{'id':'j','endpoint':'jp1.x','probe':'p'},{'id':'h','endpoint':'hk1.x'}]",
            "{'jp1.x':null,'hk1.x':null}", "{'p':null}", none, id("h"));
        row("unmeasured: first hk has no id", "[{'endpoint':'hk1.x'},{'id':'j','endpoint':'jp1.x'}]", "{}",
            "{}", none, none);

        // region bests
        row("best of a region by score", "[{'id':'h1','endpoint':'hk1.x'},{'id':'h2','endpoint':'hk2.x'}]",
            "{'hk1.x':100,'hk2.x':50}", "{}", none, id("h2"));
        row("equal scores keep the earlier",
            "[{'id':'h1','endpoint':'hk1.x'},{'id':'h2','endpoint':'HK2.x'}]", "{'hk1.x':50,'HK2.x':50}",
            "{}", none, id("h1"));
        row("probe beats ping in a region",
            "[{'id':'j1','endpoint':'jp1.x','probe':'p1'},"
            "{'id':'j2','endpoint':'jp2.x','probe':'p2'}]",
            "{'jp1.x':60}", "{'p1':null,'p2':[40,300]}", none, id("j2"));
        row("failed probe falls back to the ping",
            "[{'id':'j1','endpoint':'jp1.x','probe':'p1'},"
            "{'id':'j2','endpoint':'jp2.x'}]",
            "{'jp1.x':10,'jp2.x':300}", "{'p1':null}", none, id("j1"));
        row("empty probe text uses the ping",
            "[{'id':'j1','endpoint':'jp1.x','probe':''},"
            "{'id':'j2','endpoint':'jp2.x'}]",
            "{'jp1.x':10,'jp2.x':300}", "{'':[20,0]}", none, id("j1"));
        row("exclude the region best", "[{'id':'h1','endpoint':'hk1.x'},{'id':'h2','endpoint':'hk2.x'}]",
            "{'hk1.x':10,'hk2.x':200}", "{}", id("h1"), id("h2"));
        row("a better node later, excluded, leaves the earlier best",
            "[{'id':'h1','endpoint':'hk1.x'},{'id':'h2','endpoint':'hk2.x'}]", "{'hk1.x':200,'hk2.x':10}",
            "{}", id("h2"), id("h1"));
        row("exclude matches the id as text", "[{'id':7,'endpoint':'hk1.x'},{'id':8,'endpoint':'hk2.x'}]",
            "{'hk1.x':10,'hk2.x':200}", "{}", id("7"), id("8"));

        // preferred regions and their load limit
        row("hk below 0.8 wins over a faster us",
            "[{'id':'u','endpoint':'us1.x','load':0},"
            "{'id':'h','endpoint':'hk1.x','load':0.79}]",
            "{'us1.x':5,'hk1.x':500}", "{}", none, id("h"));
        row("hk at 0.8 is crowded: us",
            "[{'id':'h','endpoint':'hk1.x','load':0.8},"
            "{'id':'j','endpoint':'jp1.x','load':0},{'id':'u','endpoint':'us-west.x','load':0.5}]",
            "{'hk1.x':5,'jp1.x':5,'us-west.x':500}", "{}", none, id("u"));
        row("load over 1 counts as 1",
            "[{'id':'h','endpoint':'hk1.x','load':1.7},"
            "{'id':'u','endpoint':'us1.x'}]",
            "{'hk1.x':5,'us1.x':500}", "{}", none, id("u"));
        row("load as text counts as 0",
            "[{'id':'u','endpoint':'us1.x'},{'id':'h','endpoint':'hk1.x','load':'0.9'}]",
            "{'hk1.x':500,'us1.x':5}", "{}", none, id("h"));
        row("preferred region judged by its best node only",
            "[{'id':'h1','endpoint':'hk1.x','load':0.1},"
            "{'id':'h2','endpoint':'hk2.x','load':0.9},{'id':'u','endpoint':'us1.x','load':0.1}]",
            "{'hk1.x':300,'hk2.x':10,'us1.x':10}", "{}", none, id("u"));

        // the least loaded region, score within the tolerance
        row("within 0.02 the higher score wins",
            "[{'id':'h','endpoint':'hk1.x','load':0.9},"
            "{'id':'u','endpoint':'us1.x','load':0.95},{'id':'j','endpoint':'jp1.x','load':0.30},"
            "{'id':'s','endpoint':'sg1.x','load':0.31}]",
            "{'hk1.x':5,'us1.x':5,'jp1.x':500,'sg1.x':100}", "{}", none, id("s"));
        row("more than 0.02 lower wins whatever the score",
            "[{'id':'h','endpoint':'hk1.x','load':0.9},"
            "{'id':'u','endpoint':'us1.x','load':0.95},{'id':'j','endpoint':'jp1.x','load':0.30},"
            "{'id':'s','endpoint':'sg1.x','load':0.33}]",
            "{'hk1.x':5,'us1.x':5,'jp1.x':500,'sg1.x':100}", "{}", none, id("j"));
        row("exactly 0.02 apart is within",
            "[{'id':'j','endpoint':'jp1.x','load':0.30},"
            "{'id':'s','endpoint':'sg1.x','load':0.32}]",
            "{'jp1.x':500,'sg1.x':100}", "{}", none, id("s"));
        row("a later less loaded region wins",
            "[{'id':'j','endpoint':'jp1.x','load':0.5},"
            "{'id':'s','endpoint':'sg1.x','load':0.4},{'id':'t','endpoint':'tw1.x','load':0.1}]",
            "{'jp1.x':5,'sg1.x':5,'tw1.x':500}", "{}", none, id("t"));
        row("equal load and score keep the first region",
            "[{'id':'j','endpoint':'jp1.x','load':0.5},"
            "{'id':'s','endpoint':'sg1.x','load':0.5}]",
            "{'jp1.x':50,'sg1.x':50}", "{}", none, id("j"));
        row("unmeasured hk is not considered",
            "[{'id':'h','endpoint':'hk1.x'},{'id':'j','endpoint':'jp1.x',"
            "'load':0.3},{'id':'s','endpoint':'sg1.x','load':0.1}]",
            "{'jp1.x':5,'sg1.x':400}", "{}", none, id("s"));
        row("addresses form the region other",
            "[{'id':'a','endpoint':'127.0.0.1'},{'id':'b','endpoint':'::1'}]", "{'127.0.0.1':3,'::1':1}",
            "{}", none, id("b"));
        row("chosen node without id", "[{'endpoint':'jp1.x'}]", "{'jp1.x':5}", "{}", none, none);
        row("chosen node with empty id", "[{'id':'','endpoint':'hk1.x'}]", "{'hk1.x':5}", "{}", none, none);
    }
    void choice() {
        QFETCH(QString, nodes);
        QFETCH(QString, pings);
        QFETCH(QString, probes);
        QFETCH(OptText, exclude);
        QFETCH(OptText, chosen);
        QCOMPARE(kes::fastestNode(nodesOf(qPrintable(nodes)), pingsOf(qPrintable(pings)),
                                  probesOf(qPrintable(probes)), exclude),
                 chosen);
        // the same through the measures of the list, as the frame asks, made both ways
        const kes::NodeList list(nodesOf(qPrintable(nodes)));
        const kes::PingMap p = pingsOf(qPrintable(pings));
        const kes::ProbeMap r = probesOf(qPrintable(probes));
        QCOMPARE(kes::fastestNode(list, kes::LineMeasures(list, p, r), exclude), chosen);
        std::vector<std::optional<double>> echoes;
        for (const QString& e : list.endpoints())
            echoes.push_back(p.value(e));
        std::vector<std::optional<kes::ProbeStat>> stats;
        for (const QString& u : list.probeUrls())
            stats.push_back(r.value(u));
        QCOMPARE(kes::fastestNode(list, kes::LineMeasures::inListOrder(list, echoes, stats, p, r), exclude),
                 chosen);
    }

    // The measures belong to the lines and maps they were made from: another list or a map
    // changed in place is told apart, and results that do not fit the list's endpoints and URLs
    // are read through the maps instead.
    void measuresKnowWhatTheyWereMadeFrom() {
        const kes::NodeList list(
            nodesOf("[{'id':'a','endpoint':'hk1.x','probe':'p1'},{'id':'b','endpoint':'hk1.x'},"
                    "{'id':'c','endpoint':'us1.x','probe':'p2'},{'id':'d','endpoint':''}]"));
        QCOMPARE(list.endpoints(), (QStringList{"hk1.x", "us1.x", ""}));
        QCOMPARE(list.probeUrls(), (QStringList{"p1", "p2"}));
        QCOMPARE(list[1].endpointId, 0);
        QCOMPARE(list[1].probeId, -1);
        QCOMPARE(list[3].endpointId, 2);
        kes::PingMap pings = pingsOf("{'hk1.x':30,'us1.x':null}");
        const kes::ProbeMap probes = probesOf("{'p2':[40,100]}");
        const kes::LineMeasures m(list, pings, probes);
        QVERIFY(m.madeFrom(list, pings, probes));
        QCOMPARE(m.echoOf(list[1]), std::optional<double>(30));
        QVERIFY(!m.echoOf(list[2]));  // no echo
        QVERIFY(!m.echoOf(list[3]));  // not pinged
        QVERIFY(!m.probeOf(list[0])); // not probed
        QCOMPARE(m.probeOf(list[2])->mbps, 40.0);
        QVERIFY(!m.madeFrom(kes::NodeList(list.json()), pings, probes)); // the same lines read again
        kes::PingMap copy = pings;
        QVERIFY(m.madeFrom(list, copy, probes));
        copy.insert(QStringLiteral("us1.x"), 5.0);
        QVERIFY(!m.madeFrom(list, copy, probes));

        // one result short: through the maps
        const kes::LineMeasures fallback =
            kes::LineMeasures::inListOrder(list, {std::optional<double>(99)}, {}, pings, probes);
        QCOMPARE(fallback.echoOf(list[0]), std::optional<double>(30));
        QCOMPARE(fallback.probeOf(list[2])->mbps, 40.0);
    }

    // The frame asks again and again with the same containers; a change made in place to any of
    // them must still be seen.
    void changesInPlaceAreSeen() {
        QList<QJsonObject> nodes = nodesOf("[{'id':'h','endpoint':'hk1.x'},{'id':'u','endpoint':'us1.x'}]");
        kes::PingMap pings = pingsOf("{'hk1.x':50,'us1.x':50}");
        kes::ProbeMap probes;
        QCOMPARE(kes::fastestNode(nodes, pings, probes), OptText(QStringLiteral("h")));
        QCOMPARE(kes::fastestNode(nodes, pings, probes), OptText(QStringLiteral("h")));
        nodes[0].insert(QStringLiteral("load"), 0.9);
        QCOMPARE(kes::fastestNode(nodes, pings, probes), OptText(QStringLiteral("u")));
        pings.insert(QStringLiteral("us1.x"), std::nullopt);
        QCOMPARE(kes::fastestNode(nodes, pings, probes), OptText(QStringLiteral("h")));
        nodes[1].insert(QStringLiteral("probe"), QStringLiteral("p"));
        probes.insert(QStringLiteral("p"), kes::ProbeStat{10, 100});
        QCOMPARE(kes::fastestNode(nodes, pings, probes), OptText(QStringLiteral("u")));
        QCOMPARE(kes::fastestNode(nodes, pings, probes, QStringLiteral("u")), OptText(QStringLiteral("h")));
        nodes.removeFirst();
        QCOMPARE(kes::fastestNode(nodes, pings, probes, QStringLiteral("u")), OptText(QStringLiteral("u")));
        nodes.clear();
        QCOMPARE(kes::fastestNode(nodes, pings, probes), OptText());
    }

    void scores_data() {
        QTest::addColumn<QString>("node");
        QTest::addColumn<double>("score"); // -1: no score
        const auto row = [](const char* name, const char* node, double score) {
            QTest::newRow(name) << QString::fromUtf8(node) << score;
        };
        row("probed 40 Mbit/s, 300 ms", "{'endpoint':'a','probe':'p40'}", 0.775);
        row("probed 20 Mbit/s, first byte at 0", "{'endpoint':'a','probe':'p20'}", 1.0);
        row("probed slow beyond the scales", "{'endpoint':'a','probe':'pslow'}", 0.55 * 0.05);
        row("probe failed, ping 60 ms", "{'endpoint':'a','probe':'pfail'}", 0.555);
        row("ping only, 600 ms or more", "{'endpoint':'far'}", 0.15);
        row("ping only, 1 ms", "{'endpoint':'near'}", 0.15 + 0.45 * (1 - 1 / 600.0));
        row("unreachable", "{'endpoint':'gone'}", -1);
        row("probe not run, not pinged", "{'endpoint':'z','probe':'missing'}", -1);
        row("no endpoint", "{}", -1);
    }
    void scores() {
        QFETCH(QString, node);
        QFETCH(double, score);
        const kes::PingMap pings = pingsOf("{'a':60,'far':900,'near':1,'gone':null}");
        const kes::ProbeMap probes = probesOf("{'p40':[40,300],'p20':[20,0],'pslow':[1,900],'pfail':null}");
        const std::optional<double> got = kes::scoreOf(nodeOf(qPrintable(node)), pings, probes);
        if (score < 0) {
            QVERIFY(!got);
            return;
        }
        QVERIFY(got);
        QVERIFY2(std::abs(*got - score) < 1e-9, qPrintable(QString::number(*got, 'g', 17)));
    }

    void loads_data() {
        QTest::addColumn<QString>("node");
        QTest::addColumn<double>("load");
        QTest::newRow("absent") << "{}" << 0.0;
        QTest::newRow("fraction") << "{'load':0.42}" << 0.42;
        QTest::newRow("above one") << "{'load':1.7}" << 1.0;
        QTest::newRow("negative") << "{'load':-0.3}" << 0.0;
        QTest::newRow("text") << "{'load':'0.9'}" << 0.0;
        QTest::newRow("truth value") << "{'load':true}" << 0.0;
        QTest::newRow("null") << "{'load':null}" << 0.0;
    }
    void loads() {
        QFETCH(QString, node);
        QFETCH(double, load);
        QCOMPARE(kes::loadOf(nodeOf(qPrintable(node))), load);
    }

    void regions_data() {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("region");
        QTest::newRow("hk3") << "hk3.example.net"
                             << "hk";
        QTest::newRow("upper case") << "HK3.example.net"
                                    << "hk";
        QTest::newRow("dash") << "HK-2.example.net"
                              << "hk";
        QTest::newRow("hkg is its own region") << "hkg1.example.net"
                                               << "hkg";
        QTest::newRow("us-west") << "us-west.example.net"
                                 << "us";
        QTest::newRow("no dot") << "jp"
                                << "jp";
        QTest::newRow("address") << "203.0.113.5"
                                 << "other";
        QTest::newRow("digit first") << "1hk.example.net"
                                     << "other";
        QTest::newRow("empty") << ""
                               << "other";
        QTest::newRow("non-ascii letter first") << "\u00fcs1.example.net"
                                                << "other";
        // full Unicode lowering: some non-ASCII capitals lower to ASCII letters
        QTest::newRow("kelvin sign lowers to k") << "h\u212a1.example.net"
                                                 << "hk";
        QTest::newRow("dotted capital i lowers to i and a mark") << "\u0130st1.example.net"
                                                                 << "i";
        QTest::newRow("letters end at a non-ascii letter") << "hk\u00fc1.example.net"
                                                           << "hk";
    }
    void regions() {
        QFETCH(QString, endpoint);
        QFETCH(QString, region);
        QCOMPARE(kes::regionOf(endpoint), region);
    }
};

QTEST_GUILESS_MAIN(FastestNodeTest)
#include "fastest_node_test.moc"
