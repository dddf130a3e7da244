// The lines as a model: in-place updates, resets only for other lines, and the page filters.
#include "app/shell/line_filter.h"
#include "app/shell/line_model.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using kes::LineModel;

namespace {
// JSON written with single quotes, which keeps the fixtures readable
kes::NodeList linesOf(const char* text) {
    const QJsonArray a = QJsonDocument::fromJson(QByteArray(text).replace('\'', '"')).array();
    QList<QJsonObject> nodes;
    for (const QJsonValue& v : a)
        nodes << v.toObject();
    return kes::NodeList(nodes);
}

const char* const kLines = "[{'id':'hk1','name':'HK 1','endpoint':'hk1.x','probe':'p1'},"
                           "{'id':'hk2','name':'HK 2','endpoint':'hk2.x','visible':false},"
                           "{'id':'us1','name':'US 1','endpoint':'us1.x','region':'美西','desc':'洛杉矶'},"
                           "{'id':'jp1','name':'JP 1','endpoint':'jp1.x'},"
                           "{'id':'HK-9','name':'HK 9','endpoint':'hk9.x','region':''},"
                           "{'id':'sg1','name':'SG 1','endpoint':'sg1.x'}]";

QVariant role(const QAbstractItemModel& m, int row, int role) {
    return m.data(m.index(row, 0), role);
}

QStringList ids(const QAbstractItemModel& m) {
    QStringList out;
    for (int i = 0; i < m.rowCount(); ++i)
        out << role(m, i, LineModel::IdRole).toString();
    return out;
}

// The rows of each dataChanged, flattened.
QList<int> changedRows(const QSignalSpy& spy) {
    QList<int> rows;
    for (const QList<QVariant>& args : spy)
        for (int r = args[0].toModelIndex().row(); r <= args[1].toModelIndex().row(); ++r)
            rows << r;
    return rows;
}
} // namespace

class LineModelTest : public QObject {
    Q_OBJECT
  private slots:
    void recordsReadLeniently() {
        const kes::NodeList list = linesOf("[{'id':7,'endpoint':'HK3.x','load':1.7,'visible':'false'},"
                                           "{'id':'a','endpoint':'us-west.x','load':'0.5','visible':false},"
                                           "{'name':3,'endpoint':'203.0.113.5','region':null},"
                                           "{'id':'b','endpoint':'hk9.x','probe':'p'}]");
        QCOMPARE(list.size(), 4);
        QCOMPARE(list[0].id, QStringLiteral("7"));
        QCOMPARE(list[0].load, 1.0);
        QVERIFY(list[0].visible); // only the JSON value false hides a line
        QCOMPARE(list[1].load, 0.0);
        QVERIFY(!list[1].visible);
        QCOMPARE(list[2].id, QString());
        QCOMPARE(list[2].name, QStringLiteral("3"));
        QCOMPARE(list[2].region, QString());
        QCOMPARE(list[3].probe, QStringLiteral("p"));
        // choice regions in the order the list names them, shared by lines of one region
        QCOMPARE(list.choiceRegions(), (QList<QByteArray>{"hk", "us", "other"}));
        QCOMPARE(list[3].choiceRegion, list[0].choiceRegion);
        QCOMPARE(list.regionIndex("other"), 2);
        QCOMPARE(list.regionIndex("jp"), -1);
        QCOMPARE(list.json()[1].value("load").toString(), QStringLiteral("0.5")); // kept as sent
    }

    void rolesOfALine() {
        LineModel m;
        m.setLines(linesOf(kLines));
        QCOMPARE(m.rowCount(), 6);
        QCOMPARE(role(m, 2, LineModel::IdRole).toString(), QStringLiteral("us1"));
        QCOMPARE(role(m, 2, LineModel::NameRole).toString(), QStringLiteral("US 1"));
        QCOMPARE(role(m, 2, LineModel::RegionRole).toString(), QStringLiteral("美西"));
        QCOMPARE(role(m, 2, LineModel::GroupRole).toString(), QStringLiteral("美西"));
        QCOMPARE(role(m, 2, LineModel::SubtitleRole).toString(), QStringLiteral("洛杉矶"));
        QCOMPARE(role(m, 2, LineModel::EndpointRole).toString(), QStringLiteral("us1.x"));
        // no desc: the region; neither: nothing; the group from the id, letter case as written
        QCOMPARE(role(m, 0, LineModel::SubtitleRole).toString(), QString());
        QCOMPARE(role(m, 0, LineModel::GroupRole).toString(), QStringLiteral("香港"));
        QCOMPARE(role(m, 4, LineModel::GroupRole).toString(), QStringLiteral("其他地区"));
        QCOMPARE(role(m, 1, LineModel::VisibleRole).toBool(), false);
        // unmeasured
        QVERIFY(!role(m, 0, LineModel::LatencyRole).isValid());
        QVERIFY(!role(m, 0, LineModel::ThroughputRole).isValid());
        QCOMPARE(role(m, 0, LineModel::UnreachableRole).toBool(), false);
        QCOMPARE(m.roleNames().value(LineModel::IdRole), QByteArray("lineId"));
    }

    void measurementsChangeRowsInPlace() {
        LineModel m;
        m.setLines(linesOf(kLines));
        QSignalSpy resets(&m, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&m, &QAbstractItemModel::dataChanged);

        kes::PingMap pings{{"hk1.x", 12.5}, {"jp1.x", std::nullopt}};
        kes::ProbeMap probes{{"p1", kes::ProbeStat{8.5, 40}}};
        QVERIFY(m.setMeasurements(pings, probes));
        QCOMPARE(resets.size(), 0);
        QCOMPARE(changedRows(changes), (QList<int>{0, 3}));
        QCOMPARE(role(m, 0, LineModel::LatencyRole).toDouble(), 12.5);
        QCOMPARE(role(m, 0, LineModel::ThroughputRole).toDouble(), 8.5);
        QCOMPARE(role(m, 3, LineModel::UnreachableRole).toBool(), true);
        QVERIFY(!role(m, 3, LineModel::LatencyRole).isValid());
        QVERIFY(changes.first().at(2).value<QList<int>>().contains(LineModel::LatencyRole));

        // a fresh round: only the rows whose figures moved
        changes.clear();
        kes::PingMap next = pings;
        next.insert("us1.x", 80.0);
        next.insert("sg1.x", 90.0);
        QVERIFY(m.setMeasurements(next, kes::ProbeMap(probes)));
        QCOMPARE(changedRows(changes), (QList<int>{2, 5}));
        // the same figures in new maps change nothing
        changes.clear();
        QVERIFY(!m.setMeasurements(kes::PingMap(next), kes::ProbeMap(probes)));
        kes::PingMap copy = next;
        copy.detach();
        QVERIFY(!m.setMeasurements(copy, probes));
        QCOMPARE(changes.size(), 0);
        QCOMPARE(resets.size(), 0);
    }

    void resetOnlyForOtherLines() {
        LineModel m;
        m.setLines(linesOf(kLines));
        m.setMeasurements({{"hk1.x", 5.0}}, {});
        QSignalSpy resets(&m, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&m, &QAbstractItemModel::dataChanged);
        // the same lines sent again
        QVERIFY(!m.setLines(linesOf(kLines)));
        QCOMPARE(resets.size(), 0);
        QCOMPARE(changes.size(), 0);
        // other lines: one reset, the measurements applied to them
        QVERIFY(m.setLines(linesOf("[{'id':'hk1','endpoint':'hk1.x'},{'id':'x','endpoint':'x.x'}]")));
        QCOMPARE(resets.size(), 1);
        QCOMPARE(m.rowCount(), 2);
        QCOMPARE(role(m, 0, LineModel::LatencyRole).toDouble(), 5.0);
        // a changed field is another list too
        QVERIFY(
            m.setLines(linesOf("[{'id':'hk1','endpoint':'hk1.x','load':0.5},{'id':'x','endpoint':'x.x'}]")));
        QCOMPARE(resets.size(), 2);
    }

    void marksMoveWithTheirRows() {
        LineModel m;
        m.setLines(linesOf(kLines));
        QSignalSpy changes(&m, &QAbstractItemModel::dataChanged);
        QVERIFY(m.setCurrent(QStringLiteral("us1")));
        QCOMPARE(changedRows(changes), QList<int>{2});
        QVERIFY(role(m, 2, LineModel::CurrentRole).toBool());
        changes.clear();
        QVERIFY(m.setCurrent(QStringLiteral("hk2"))); // a hidden line is still the current one
        QCOMPARE(changedRows(changes), (QList<int>{2, 1}));
        QCOMPARE(m.currentRow(), 1);
        changes.clear();
        QVERIFY(!m.setCurrent(QStringLiteral("hk2")));
        QVERIFY(m.setCurrent(std::nullopt));
        QCOMPARE(changedRows(changes), QList<int>{1});

        // the automatic choice names visible lines only
        QVERIFY(!m.setFastest(QStringLiteral("hk2")));
        QCOMPARE(m.fastestRow(), -1);
        QVERIFY(m.setFastest(QStringLiteral("jp1")));
        QVERIFY(role(m, 3, LineModel::FastestRole).toBool());
        // marks survive a new list, found again by id
        m.setLines(linesOf("[{'id':'jp1','endpoint':'jp1.x'}]"));
        QCOMPARE(m.fastestRow(), 0);
    }

    void pageFilters() {
        LineModel m;
        m.setLines(linesOf(kLines));
        kes::LineFilter visible;
        visible.setSourceModel(&m);
        QCOMPARE(ids(visible), (QStringList{"hk1", "us1", "jp1", "HK-9", "sg1"}));
        QCOMPARE(visible.count(), 5);
        kes::FirstRows home;
        home.setLimit(4);
        home.setSourceModel(&visible);
        QCOMPARE(ids(home), (QStringList{"hk1", "us1", "jp1", "HK-9"}));

        // measurements reach the filters in place
        QSignalSpy visibleChanges(&visible, &QAbstractItemModel::dataChanged);
        QSignalSpy visibleResets(&visible, &QAbstractItemModel::modelReset);
        m.setMeasurements({{"sg1.x", 30.0}}, {});
        QCOMPARE(visibleChanges.size(), 1);
        QCOMPARE(visibleChanges.first().at(0).toModelIndex().row(), 4);
        QCOMPARE(visibleResets.size(), 0);

        // a new list: the counts follow
        QSignalSpy homeCount(&home, &kes::FirstRows::countChanged);
        m.setLines(linesOf("[{'id':'hk1'},{'id':'hk2'},{'id':'us9','visible':false}]"));
        QCOMPARE(ids(home), (QStringList{"hk1", "hk2"}));
        QVERIFY(homeCount.size() >= 1);
        QCOMPARE(home.count(), 2);
    }
};

QTEST_GUILESS_MAIN(LineModelTest)
#include "line_model_test.moc"
