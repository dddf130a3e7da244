#include "app/widgets/scroll_keys.h"

#include <QTest>

using kes::keyScrollTarget;
using kes::ScrollState;

class ScrollKeysTest : public QObject {
    Q_OBJECT
  private slots:
    // A page 640 high over 10,000 of content; -1 for "does not scroll".
    void targets_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::newRow("Home from the middle") << int(Qt::Key_Home) << 5000.0 << 0.0;
        QTest::newRow("End from the top") << int(Qt::Key_End) << 0.0 << 9360.0;
        QTest::newRow("Page Down keeps an overlap") << int(Qt::Key_PageDown) << 1000.0 << 1600.0;
        QTest::newRow("Page Down stops at the end") << int(Qt::Key_PageDown) << 9000.0 << 9360.0;
        QTest::newRow("Page Up") << int(Qt::Key_PageUp) << 1000.0 << 400.0;
        QTest::newRow("Page Up stops at the top") << int(Qt::Key_PageUp) << 300.0 << 0.0;
        QTest::newRow("a letter does not scroll") << int(Qt::Key_A) << 1000.0 << -1.0;
        QTest::newRow("Down is the list's own") << int(Qt::Key_Down) << 1000.0 << -1.0;
    }
    void targets() {
        QFETCH(int, key);
        QFETCH(double, from);
        QFETCH(double, to);
        QCOMPARE(keyScrollTarget(key, ScrollState{from, 640, 10000}).value_or(-1), to);
    }

    // Content shorter than the page: every key stays at the top.
    void shortContent() {
        for (const int key : {Qt::Key_Home, Qt::Key_End, Qt::Key_PageUp, Qt::Key_PageDown})
            QCOMPARE(keyScrollTarget(key, ScrollState{0, 640, 300}).value_or(-1), 0.0);
    }
};

QTEST_GUILESS_MAIN(ScrollKeysTest)
#include "scroll_keys_test.moc"
