// The lines page with many lines through the real root, offscreen, against the devservice: far
// jumps show the rows of their place at once and make no delegate, the rows stand in the tree in
// screen order, and the keys scroll the page.
#include "app/pages/row_window.h"
#include "app/shell/shell_state.h"
#include "tests/support/view_rig.h"

#include <QJsonArray>
#include <QMap>
#include <QQuickItem>
#include <QSet>
#include <QTest>
#include <functional>

using kes::RowWindow;
using kes::test::ViewRig;

namespace {
constexpr int kLines = 900;
constexpr qreal kTileHeight = 62; // of a line's row, the gap below it aside

// Three regions taking turns in the list, one line hidden, ten distinct endpoints to ping.
QJsonObject manyLines() {
    static const char* const regions[] = {"香港", "美国", "日本"};
    QJsonArray nodes;
    for (int i = 0; i < kLines; ++i) {
        QJsonObject node{{"id", QStringLiteral("n%1").arg(i)},
                         {"name", QStringLiteral("线路 %1").arg(i, 4, 10, QLatin1Char('0'))},
                         {"endpoint", QStringLiteral("127.0.3.%1").arg(1 + i % 10)},
                         {"region", QString::fromUtf8(regions[i % 3])},
                         {"exit_ip", "203.0.113.9"}};
        if (i == 7)
            node.insert("visible", false);
        nodes.append(node);
    }
    return QJsonObject{{"nodes", nodes}};
}

void collectTiles(QQuickItem* item, QList<QQuickItem*>& out) {
    if (item->inherits("QQuickItem") && item->property("lineId").isValid() &&
        item->property("name").isValid() && item->objectName() != QLatin1String("autoLine") &&
        item->property("accessibleName").isValid())
        out << item;
    for (QQuickItem* child : item->childItems())
        collectTiles(child, out);
}
} // namespace

class LinesPageTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ViewRig> rig_;
    QQuickItem* list_ = nullptr;
    RowWindow* rows_ = nullptr;

    QList<QQuickItem*> tiles() const {
        QList<QQuickItem*> out;
        collectTiles(list_, out);
        return out;
    }
    // The names of the tiles within the view, top to bottom.
    QStringList namesInView() const {
        QList<QQuickItem*> shown;
        for (QQuickItem* t : tiles()) {
            if (!t->isVisible() || !t->parentItem()->isVisible())
                continue;
            const qreal y = t->mapToItem(list_, QPointF(0, 0)).y();
            if (y + t->height() > 0 && y < list_->height())
                shown << t;
        }
        std::sort(shown.begin(), shown.end(), [&](QQuickItem* a, QQuickItem* b) {
            return a->mapToItem(list_, QPointF(0, 0)).y() < b->mapToItem(list_, QPointF(0, 0)).y();
        });
        QStringList names;
        for (QQuickItem* t : shown)
            names << t->property("name").toString();
        return names;
    }
    // What the rows place there, from the model: the names of the lines reaching into the view.
    QStringList expectedInView() const {
        QQuickItem* area = rig_->item(QStringLiteral("linesRows"));
        const qreal top = list_->property("contentY").toDouble() - (area ? area->y() : 0);
        QStringList names;
        const auto* grouped = rows_->rows();
        const int first = rows_->rowAt(std::max<qreal>(0, top));
        const int last = rows_->rowAt(top + list_->height() - 0.5);
        for (int r = first; r <= last && r >= 0; ++r)
            if (!grouped->index(r, 0).data(kes::GroupedLines::HeadingRole).toBool() &&
                rows_->yOf(r) + kTileHeight > top && rows_->yOf(r) < top + list_->height())
                names << grouped->index(r, 0).data(kes::LineModel::NameRole).toString();
        return names;
    }

  private slots:
    void init() {
        kes::test::ViewRigOptions options;
        options.state = manyLines();
        rig_ = std::make_unique<ViewRig>(options);
        QVERIFY(rig_->ready());
        QVERIFY(rig_->storeDemoToken());
        QVERIFY(rig_->load(QStringLiteral("/home")));
        QVERIFY(QTest::qWaitFor([&] { return rig_->shell() && rig_->shell()->lines()->rowCount() == kLines; },
                                20000));
        QVERIFY(rig_->click("nav1"));
        rig_->settle(50);
        list_ = rig_->item("linesList");
        QVERIFY(list_);
        rows_ = rig_->root()->findChild<RowWindow*>();
        QVERIFY(rows_);
    }
    void cleanup() { rig_.reset(); }

    // Anywhere the page jumps, the tiles in view are the lines the model places there, the
    // same delegates serve every place, and the tree lists the rows in screen order.
    void farJumps() {
        const QList<QQuickItem*> before = tiles();
        QVERIFY(!before.isEmpty());
        const double end = list_->property("contentHeight").toDouble() - list_->height();
        QVERIFY(end > kLines * 60);
        for (const double y : {end, 0.0, end / 2, end / 3 + 17, end - 1, 40.0}) {
            list_->setProperty("contentY", y);
            rig_->settle(10);
            const QStringList names = namesInView();
            QVERIFY(!names.isEmpty());
            QCOMPARE(names, expectedInView());
            const QList<QQuickItem*> now = tiles();
            QCOMPARE(QSet<QQuickItem*>(now.begin(), now.end()),
                     QSet<QQuickItem*>(before.begin(), before.end()));
            // reading order: the row delegates stacked top to bottom
            QQuickItem* area = rig_->item(QStringLiteral("linesRows"));
            QVERIFY(area);
            qreal lastY = -1;
            for (QQuickItem* row : area->childItems()) {
                if (!row->isVisible() || row->inherits("QQuickRepeater"))
                    continue;
                QVERIFY2(row->y() > lastY, qPrintable(QStringLiteral("at %1").arg(y)));
                lastY = row->y();
            }
        }
        // the last line is reachable and the footnote follows it
        list_->setProperty("contentY", end);
        rig_->settle(10);
        QVERIFY(namesInView().contains(QStringLiteral("线路 0899")));
        QVERIFY(rig_->shown("linesFootnote"));
    }

    // The page takes the keys when shown: End, Home, Page Down.
    void keysScroll() {
        QVERIFY(list_->hasActiveFocus());
        const double end = list_->property("contentHeight").toDouble() - list_->height();
        QTest::keyClick(&rig_->window, Qt::Key_End);
        QCOMPARE(list_->property("contentY").toDouble(), end);
        QTest::keyClick(&rig_->window, Qt::Key_Home);
        QCOMPARE(list_->property("contentY").toDouble(), 0.0);
        QTest::keyClick(&rig_->window, Qt::Key_PageDown);
        QCOMPARE(list_->property("contentY").toDouble(), list_->height() - 40);
        rig_->settle(10);
        QCOMPARE(namesInView(), expectedInView());
    }

    // Each group under its heading with its count; the hidden line nowhere.
    void headingsAndCounts() {
        // each shown heading's title with its count (the SectionLabel's two texts)
        const auto headings = [&] {
            QMap<QString, QString> out;
            std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
                if (!item->isVisible())
                    return;
                if (item->objectName() == QLatin1String("sectionRightText") && item->parentItem()) {
                    const QQuickItem* title = item->parentItem()->childItems().value(0);
                    out.insert(title ? title->property("text").toString() : QString(),
                               item->property("text").toString());
                }
                for (QQuickItem* child : item->childItems())
                    walk(child);
            };
            walk(list_);
            return out;
        };
        QCOMPARE(rig_->visibleTexts(list_).indexOf(QStringLiteral("推荐")), 0);
        QCOMPARE(headings().value(QStringLiteral("香港")), QStringLiteral("300 条"));
        QVERIFY(!rig_->visibleTexts(list_).contains(QStringLiteral("线路 0007")));
        list_->setProperty("contentY", rig_->item(QStringLiteral("linesRows"))->y() +
                                           rows_->yOf(rows_->rows()->headingRows()[1]) - 100);
        rig_->settle(10);
        QCOMPARE(headings().value(QStringLiteral("美国")), QStringLiteral("299 条")); // less n7
    }
};

QTEST_MAIN(LinesPageTest)
#include "lines_page_test.moc"
