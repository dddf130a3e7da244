// The shared controls through a real engine, offscreen: what a tap does and what they show.
#include "app/startup/qml_module.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <memory>

namespace {

// Builds `qml` (with Kestrel imported) into a shown window.
struct Scene {
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QObject> root;

    explicit Scene(const QByteArray& qml) {
        kes::setUpQmlEngine(engine);
        QQmlComponent c(&engine);
        c.setData("import QtQuick\nimport Kestrel\n" + qml, QUrl(QStringLiteral("file:///scene.qml")));
        root.reset(c.create());
        if (!root)
            qWarning("%s", qPrintable(c.errorString()));
        if (auto* item = qobject_cast<QQuickItem*>(root.get()))
            item->setParentItem(window.contentItem());
        window.resize(600, 200);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qWarning("window not exposed");
    }
    QQuickItem* item() const { return qobject_cast<QQuickItem*>(root.get()); }
    template <typename T = QObject> T* find(const char* name) const {
        return root->findChild<T*>(QString::fromLatin1(name));
    }
    void click(QQuickItem* target) {
        const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
    }
};

QStringList visibleTexts(QQuickItem* item) {
    QStringList out;
    if (!item->isVisible())
        return out;
    if (item->inherits("QQuickText"))
        out << item->property("text").toString();
    for (QQuickItem* child : item->childItems())
        out << visibleTexts(child);
    return out;
}

} // namespace

class WidgetsTest : public QObject {
    Q_OBJECT
  private slots:
    void gradButtonIgnoresTapsWhileLoading() {
        Scene s("GradButton { width: 200; label: \"登录\"; property int taps: 0; onClicked: taps++ }");
        QVERIFY(s.item());
        s.click(s.item());
        QCOMPARE(s.root->property("taps").toInt(), 1);
        s.root->setProperty("loading", true);
        s.click(s.item());
        QCOMPARE(s.root->property("taps").toInt(), 1);
        QTRY_COMPARE(s.item()->opacity(), 0.55);
        s.root->setProperty("loading", false);
        QTRY_COMPARE(s.item()->opacity(), 1.0);
    }

    // The tile's rules as drawn: the first shown measurement wins, and taps run in every state.
    void lineTileShows_data() {
        QTest::addColumn<QByteArray>("props");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("latency and throughput") << QByteArray("latency: 42; throughput: 23.4")
                                                << QStringList{"香港 01", "42.0 ms", "· 23 Mbps"};
        QTest::newRow("latency wins over unreachable")
            << QByteArray("latency: 160; unreachable: true") << QStringList{"香港 01", "160.0 ms"};
        QTest::newRow("unreachable") << QByteArray("unreachable: true; subtitle: \"desc\"")
                                     << QStringList{"香港 01", "连接不上"};
        QTest::newRow("subtitle") << QByteArray("subtitle: \"低延迟\"; throughput: 5")
                                  << QStringList{"香港 01", "低延迟"};
        QTest::newRow("nothing") << QByteArray("latency: null") << QStringList{"香港 01"};
    }
    void lineTileShows() {
        QFETCH(QByteArray, props);
        QFETCH(QStringList, texts);
        Scene s("LineTile { width: 560; lineId: \"hk-1\"; name: \"香港 01\"; locked: true; connecting: true;"
                " property int taps: 0; onTapped: taps++; " +
                props + " }");
        QVERIFY(s.item());
        QStringList shown = visibleTexts(s.item());
        shown.removeAll(QString());
        QCOMPARE(shown, texts);
        s.click(s.item());
        QCOMPARE(s.root->property("taps").toInt(), 1);
        QVERIFY(!s.find<QQuickItem>("lineLock")->isVisible()); // connecting shows the spinner
    }

    // The account card is as high as its three lines and the inset: no line reaches into the
    // inset or out of the card, and the lines sit in the middle. The copy icon follows a date
    // only, not "未开通会员".
    void accountCardHoldsItsLines_data() {
        QTest::addColumn<bool>("member");
        QTest::addColumn<QByteArray>("lines");
        QTest::newRow("member")
            << true
            << QByteArray("firstLine: \"a***@kestrel.test\"; secondLine: \"有效期至 2026-12-31\";"
                          " thirdLine: \"年卡 · 剩余 30 天\"");
        QTest::newRow("not a member") << false
                                      << QByteArray("firstLine: \"-\"; secondLine: \"未开通会员\";"
                                                    " thirdLine: \"点击开通会员\"");
    }
    void accountCardHoldsItsLines() {
        QFETCH(bool, member);
        QFETCH(QByteArray, lines);
        Scene s("SideAccountCard { width: 226; member: " + QByteArray(member ? "true" : "false") + "; " +
                lines + " }");
        QQuickItem* card = s.item();
        QVERIFY(card);
        const qreal inset = card->property("inset").toReal();
        qreal top = card->height(), bottom = 0;
        for (const char* name : {"accountFirstLine", "accountSecondLine", "accountThirdLine"}) {
            auto* line = s.find<QQuickItem>(name);
            QVERIFY(line);
            const QRectF box = line->mapRectToItem(card, QRectF(0, 0, line->width(), line->height()));
            QVERIFY2(box.height() >= line->implicitHeight() - 0.5, name); // not squeezed
            top = std::min(top, box.top());
            bottom = std::max(bottom, box.bottom());
        }
        QVERIFY2(top >= inset - 0.5, qPrintable(QString::number(top)));
        QVERIFY2(bottom <= card->height() - inset + 0.5, qPrintable(QString::number(bottom)));
        QVERIFY(qAbs(top - (card->height() - bottom)) < 1.0); // centred
        QCOMPARE(s.find<QQuickItem>("accountCopyIcon")->isVisible(), member);
    }

    void flagBadgeKind_data() {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("kind");
        QTest::newRow("HK") << "HK-9" << "hk";
        QTest::newRow("us") << "us-1" << "us";
        QTest::newRow("jp") << "jp" << "jp";
        QTest::newRow("auto") << "auto" << "globe";
    }
    void flagBadgeKind() {
        QFETCH(QString, id);
        QFETCH(QString, kind);
        Scene s("FlagBadge { lineId: \"" + id.toUtf8() + "\" }");
        QVERIFY(s.item());
        QCOMPARE(s.root->property("kind").toString(), kind);
    }
};

QTEST_MAIN(WidgetsTest)
#include "widgets_test.moc"
