#include "app/pages/grouped_lines.h"
#include "app/pages/row_window.h"
#include "app/shell/line_model.h"

#include <QJsonObject>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

using kes::GroupedLines;
using kes::LineModel;
using kes::RowWindow;

namespace {
constexpr qreal kHeading = 40;
constexpr qreal kLine = 71;

// `counts[g]` lines in group g, the groups' lines interleaved in the list as the service may
// send them.
kes::NodeList linesOf(const QList<int>& counts, const QString& tag = {}) {
    QList<QJsonObject> nodes;
    const int most = counts.isEmpty() ? 0 : *std::max_element(counts.begin(), counts.end());
    for (int i = 0; i < most; ++i)
        for (int g = 0; g < counts.size(); ++g)
            if (i < counts[g])
                nodes << QJsonObject{{"id", QStringLiteral("g%1-%2").arg(g).arg(i)},
                                     {"region", QStringLiteral("group %1").arg(g)},
                                     {"name", QStringLiteral("line %1").arg(i) + tag},
                                     {"endpoint", QStringLiteral("e%1-%2").arg(g).arg(i)}};
    return kes::NodeList(nodes);
}

struct Rig {
    LineModel model;
    GroupedLines grouped;
    RowWindow window;
    explicit Rig(const QList<int>& counts) {
        model.setLines(linesOf(counts));
        grouped.setLines(&model);
        window.setHeadingHeight(kHeading);
        window.setLineHeight(kLine);
        window.setRows(&grouped);
    }
    // The rows the filled slots hold, each checked against its place.
    QList<int> held() const {
        QList<int> rows;
        for (int s = 0; s < window.rowCount(); ++s) {
            const QModelIndex i = window.index(s, 0);
            if (!i.data(RowWindow::FilledRole).toBool())
                continue;
            const int row = i.data(RowWindow::RowRole).toInt();
            if (i.data(RowWindow::RowYRole).toDouble() != window.yOf(row))
                return {-1};
            if (i.data(LineModel::IdRole) != grouped.index(row, 0).data(LineModel::IdRole))
                return {-2};
            rows << row;
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }
};

QList<int> range(int first, int last) {
    QList<int> out;
    for (int r = first; r <= last; ++r)
        out << r;
    return out;
}
} // namespace

class RowWindowTest : public QObject {
    Q_OBJECT
  private slots:
    // Every row's top from the counts alone: two groups of 3 and 2 lines.
    void placesEveryRowExactly_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<qreal>("y");
        QTest::newRow("first heading") << 0 << 0.0;
        QTest::newRow("its first line") << 1 << kHeading;
        QTest::newRow("its last line") << 3 << kHeading + 2 * kLine;
        QTest::newRow("second heading") << 4 << kHeading + 3 * kLine;
        QTest::newRow("its last line") << 6 << 2 * kHeading + 4 * kLine;
    }
    void placesEveryRowExactly() {
        QFETCH(int, row);
        QFETCH(qreal, y);
        Rig rig({3, 2});
        QCOMPARE(rig.window.yOf(row), y);
        QCOMPARE(rig.window.rowAt(y), row);
        QCOMPARE(rig.window.rowAt(y + 0.5), row);
        if (row > 0)
            QCOMPARE(rig.window.rowAt(y - 0.5), row - 1);
        QCOMPARE(rig.window.contentHeight(), 2 * kHeading + 5 * kLine);
    }

    void rowAtBeyondTheEnds() {
        Rig rig({3, 2});
        QCOMPARE(rig.window.rowAt(-100), 0);
        QCOMPARE(rig.window.rowAt(1e9), 6);
        Rig empty({});
        QCOMPARE(empty.window.rowAt(0), -1);
        QCOMPARE(empty.window.contentHeight(), 0.0);
    }

    // The slots hold exactly the rows that reach into the span, wherever it is; a jump of any
    // length makes and drops no slot (no delegate), only the height does.
    void holdsTheRowsOfTheSpan() {
        Rig rig({400, 1, 300});
        QSignalSpy inserted(&rig.window, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&rig.window, &QAbstractItemModel::rowsRemoved);
        rig.window.setViewHeight(640);
        QVERIFY(inserted.size() == 1);
        const int slotCount = rig.window.rowCount();
        QVERIFY(slotCount >= 640 / kLine + 2);
        QCOMPARE(rig.held(), range(0, rig.window.rowAt(639.5)));

        for (const qreal top : {28000.0, 0.0, 50.0, 28440.0, 1e6, 12345.6, -300.0}) {
            rig.window.setTop(top);
            const int first = rig.window.rowAt(std::max<qreal>(0, top));
            const int last = rig.window.rowAt(std::min(top + 640, rig.window.contentHeight()) - 0.5);
            const QList<int> expected =
                top + 640 <= 0 || top >= rig.window.contentHeight() ? QList<int>{} : range(first, last);
            QCOMPARE(rig.held(), expected);
        }
        QCOMPARE(inserted.size(), 1);
        QCOMPARE(removed.size(), 0);
        QCOMPARE(rig.window.rowCount(), slotCount);

        // a short list makes no more slots than it has rows
        Rig shortList({2});
        shortList.window.setViewHeight(640);
        QCOMPARE(shortList.window.rowCount(), 3);
        QCOMPARE(shortList.held(), range(0, 2));

        // where headings and lines take turns, the densest stretch, the slots still suffice
        Rig dense({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
        dense.window.setViewHeight(640);
        for (qreal top = 0; top < dense.window.contentHeight(); top += 13) {
            dense.window.setTop(top);
            QCOMPARE(dense.held().first(), dense.window.rowAt(top));
            QCOMPARE(dense.held().last(),
                     dense.window.rowAt(std::min(top + 640, dense.window.contentHeight()) - 0.5));
        }
    }

    // A small scroll step hands new rows only to the slots whose rows scrolled out.
    void aStepRebindsOnlyTheSlotsThatMoved() {
        Rig rig({500});
        rig.window.setViewHeight(640);
        rig.window.setTop(10000);
        QSignalSpy changed(&rig.window, &QAbstractItemModel::dataChanged);
        rig.window.setTop(10000 + 48);
        int slotsTold = 0;
        for (const QList<QVariant>& args : changed)
            slotsTold += args[1].toModelIndex().row() - args[0].toModelIndex().row() + 1;
        QVERIFY2(slotsTold <= 2, qPrintable(QString::number(slotsTold)));
        changed.clear();
        rig.window.setTop(10000 + 48); // the same span: nothing
        QCOMPARE(changed.size(), 0);
    }

    // Measurements reach the slot that holds the row, with their roles; rows out of view
    // tell nobody. A new list re-announces every slot and keeps them all.
    void followsTheLines() {
        Rig rig({50});
        rig.window.setViewHeight(300);
        QSignalSpy changed(&rig.window, &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(&rig.window, &QAbstractItemModel::rowsInserted);
        kes::PingMap pings{{QStringLiteral("e0-1"), 20.0}, {QStringLiteral("e0-40"), 30.0}};
        rig.model.setMeasurements(pings, {});
        QCOMPARE(changed.size(), 1); // e0-1 is row 2, in view; e0-40 is not
        const int slot = changed[0][0].toModelIndex().row();
        QCOMPARE(rig.window.index(slot, 0).data(RowWindow::RowRole).toInt(), 2);
        QCOMPARE(rig.window.index(slot, 0).data(LineModel::LatencyRole).toDouble(), 20.0);
        QVERIFY(changed[0][2].value<QList<int>>().contains(LineModel::LatencyRole));

        changed.clear();
        rig.model.setLines(linesOf({50}, QStringLiteral(" (new)")));
        int told = 0;
        for (const QList<QVariant>& args : changed)
            told += args[1].toModelIndex().row() - args[0].toModelIndex().row() + 1;
        QCOMPARE(told, rig.window.rowCount());
        QCOMPARE(inserted.size(), 0);
        QCOMPARE(rig.window.index(1, 0).data(LineModel::NameRole).toString(), QStringLiteral("line 0 (new)"));
    }
};

QTEST_GUILESS_MAIN(RowWindowTest)
#include "row_window_test.moc"
