#include "app/pages/grouped_lines.h"
#include "app/shell/line_model.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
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

// "group:id" per line row and "# group (count)" per heading, in the rows' order.
QStringList rows(const GroupedLines& g) {
    QStringList out;
    for (int r = 0; r < g.rowCount(); ++r) {
        const QModelIndex i = g.index(r, 0);
        const QString group = i.data(LineModel::GroupRole).toString();
        if (i.data(GroupedLines::HeadingRole).toBool())
            out << QStringLiteral("# %1 (%2)").arg(group).arg(i.data(GroupedLines::GroupCountRole).toInt());
        else
            out << group + ":" + i.data(LineModel::IdRole).toString();
    }
    return out;
}
} // namespace

class GroupedLinesTest : public QObject {
    Q_OBJECT
  private slots:
    // Groups in the order their first visible line appears, each under its heading with its
    // count, lines in list order within each; hidden lines are in no group and no count.
    void groupsInOrderOfAppearance_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("interleaved regions")
            << QByteArray(
                   R"([{"id":"us-1"},{"id":"hk-1"},{"id":"us-2"},{"id":"x","region":"本地"},{"id":"hk-2"}])")
            << QStringList{"# 美国 (2)", "美国:us-1", "美国:us-2",  "# 香港 (2)",
                           "香港:hk-1",  "香港:hk-2", "# 本地 (1)", "本地:x"};
        QTest::newRow("region and id prefix meet, HK stays apart")
            << QByteArray(R"([{"id":"a","region":"HK"},{"id":"hk-1"},{"id":"b","region":"香港"}])")
            << QStringList{"# HK (1)", "HK:a", "# 香港 (2)", "香港:hk-1", "香港:b"};
        QTest::newRow("a hidden first line does not place its group")
            << QByteArray(R"([{"id":"jp-0","visible":false},{"id":"sg-1"},{"id":"jp-1"}])")
            << QStringList{"# 新加坡 (1)", "新加坡:sg-1", "# 日本 (1)", "日本:jp-1"};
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
        QCOMPARE(rows(grouped),
                 (QStringList{"# 香港 (2)", "香港:hk-1", "香港:hk-2", "# 美国 (1)", "美国:us-1"}));
        QCOMPARE(grouped.countOf(QStringLiteral("香港")), 2);
        QCOMPARE(grouped.countOf(QStringLiteral("美国")), 1);
        QCOMPARE(grouped.countOf(QStringLiteral("日本")), 0);

        // measurements change rows in place, never the order
        QSignalSpy reset(&grouped, &QAbstractItemModel::modelReset);
        QSignalSpy moved(&grouped, &QAbstractItemModel::layoutChanged);
        QSignalSpy changed(&grouped, &QAbstractItemModel::dataChanged);
        model.setMeasurements({{QStringLiteral("b"), 12.0}, {QStringLiteral("a"), std::nullopt}}, {});
        QCOMPARE(reset.size(), 0);
        QCOMPARE(moved.size(), 0);
        QCOMPARE(grouped.index(4, 0).data(LineModel::LatencyRole).toDouble(), 12.0);
        QVERIFY(grouped.index(1, 0).data(LineModel::UnreachableRole).toBool());
        // the lines' rows 0 and 1 changed: here they are rows 1 and 4, told apart
        QSet<int> told;
        for (const QList<QVariant>& args : changed)
            for (int r = args[0].toModelIndex().row(); r <= args[1].toModelIndex().row(); ++r)
                told << r;
        QCOMPARE(told, (QSet<int>{1, 4}));

        // a new list regroups
        model.setLines(linesOf(R"([{"id":"jp-1"},{"id":"hk-1"}])"));
        QCOMPARE(rows(grouped), (QStringList{"# 日本 (1)", "日本:jp-1", "# 香港 (1)", "香港:hk-1"}));
        QCOMPARE(grouped.countOf(QStringLiteral("香港")), 1);
        QCOMPARE(grouped.countOf(QStringLiteral("美国")), 0);
    }

    // A heading answers a line's roles with empty values of their types, so that a delegate
    // turning from a line into a heading is never handed an undefined text or flag.
    void headingsAnswerEmptyValues() {
        LineModel model;
        GroupedLines grouped;
        grouped.setLines(&model);
        model.setLines(linesOf(R"([{"id":"hk-1","name":"香港 01","endpoint":"a"}])"));
        model.setCurrent(QStringLiteral("hk-1"));
        const QModelIndex heading = grouped.index(0, 0);
        QCOMPARE(heading.data(LineModel::IdRole).typeId(), QMetaType::QString);
        QCOMPARE(heading.data(LineModel::NameRole).toString(), QString());
        QCOMPARE(heading.data(LineModel::CurrentRole).typeId(), QMetaType::Bool);
        QVERIFY(!heading.data(LineModel::CurrentRole).toBool());
        QVERIFY(!heading.data(LineModel::LatencyRole).isValid());
        const QModelIndex line = grouped.index(1, 0);
        QVERIFY(!line.data(GroupedLines::HeadingRole).toBool());
        QCOMPARE(line.data(GroupedLines::GroupCountRole).toInt(), 1);
        QVERIFY(line.data(LineModel::CurrentRole).toBool());
    }
};

QTEST_GUILESS_MAIN(GroupedLinesTest)
#include "grouped_lines_test.moc"
