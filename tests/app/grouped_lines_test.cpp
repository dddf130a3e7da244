#include "app/pages/grouped_lines.h"
#include "app/shell/line_model.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

using kes::GroupedLines;
using kes::LineModel;

namespace {
kes::NodeList linesOf(const char* json) {
    QList<QJsonObject> nodes;
    for (const QJsonValue& v : QJsonDocument::fromJson(QByteArray(json)).array())
        nodes << v.toObject();
    return kes::NodeList(nodes);
}

// "group:id" per row, in the proxy's order.
QStringList rows(const GroupedLines& g) {
    QStringList out;
    for (int r = 0; r < g.rowCount(); ++r) {
        const QModelIndex i = g.index(r, 0);
        out << i.data(LineModel::GroupRole).toString() + ":" + i.data(LineModel::IdRole).toString();
    }
    return out;
}
} // namespace

class GroupedLinesTest : public QObject {
    Q_OBJECT
  private slots:
    // Groups in the order their first visible line appears, lines in list order within each;
    // hidden lines are in no group and no count.
    void groupsInOrderOfAppearance_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("interleaved regions")
            << QByteArray(R"([{"id":"us-1"},{"id":"hk-1"},{"id":"us-2"},{"id":"x","region":"本地"},{"id":"hk-2"}])")
            << QStringList{"美国:us-1", "美国:us-2", "香港:hk-1", "香港:hk-2", "本地:x"};
        QTest::newRow("region and id prefix meet, HK stays apart")
            << QByteArray(R"([{"id":"a","region":"HK"},{"id":"hk-1"},{"id":"b","region":"香港"}])")
            << QStringList{"HK:a", "香港:hk-1", "香港:b"};
        QTest::newRow("a hidden first line does not place its group")
            << QByteArray(R"([{"id":"jp-0","visible":false},{"id":"sg-1"},{"id":"jp-1"}])")
            << QStringList{"新加坡:sg-1", "日本:jp-1"};
        QTest::newRow("empty") << QByteArray("[]") << QStringList{};
    }
    void groupsInOrderOfAppearance() {
        QFETCH(QByteArray, json);
        QFETCH(QStringList, order);
        LineModel model;
        model.setLines(linesOf(json.constData()));
        GroupedLines grouped;
        grouped.setLines(&model);
        QCOMPARE(rows(grouped), order);
    }

    void countsAndRegrouping() {
        LineModel model;
        GroupedLines grouped;
        grouped.setLines(&model);
        model.setLines(linesOf(R"([{"id":"hk-1","endpoint":"a"},{"id":"us-1","endpoint":"b"},{"id":"hk-2"},
                                   {"id":"hk-3","visible":false}])"));
        QCOMPARE(rows(grouped), (QStringList{"香港:hk-1", "香港:hk-2", "美国:us-1"}));
        QCOMPARE(grouped.countOf(QStringLiteral("香港")), 2);
        QCOMPARE(grouped.countOf(QStringLiteral("美国")), 1);
        QCOMPARE(grouped.countOf(QStringLiteral("日本")), 0);

        // measurements change rows in place, never the order
        QSignalSpy reset(&grouped, &QAbstractItemModel::modelReset);
        QSignalSpy moved(&grouped, &QAbstractItemModel::layoutChanged);
        model.setMeasurements({{QStringLiteral("b"), 12.0}, {QStringLiteral("a"), std::nullopt}}, {});
        QCOMPARE(reset.size(), 0);
        QCOMPARE(moved.size(), 0);
        QCOMPARE(grouped.index(2, 0).data(LineModel::LatencyRole).toDouble(), 12.0);

        // a new list regroups
        model.setLines(linesOf(R"([{"id":"jp-1"},{"id":"hk-1"}])"));
        QCOMPARE(rows(grouped), (QStringList{"日本:jp-1", "香港:hk-1"}));
        QCOMPARE(grouped.countOf(QStringLiteral("香港")), 1);
        QCOMPARE(grouped.countOf(QStringLiteral("美国")), 0);
    }
};

QTEST_GUILESS_MAIN(GroupedLinesTest)
#include "grouped_lines_test.moc"
