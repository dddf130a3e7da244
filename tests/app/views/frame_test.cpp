// The signed-in frame through the real root, offscreen, against the devservice (its default
// lines) and the real host core: layout by width, titles, the pages' lists, toasts.
#include "app/services/store.h"
#include "app/shell/shell_state.h"
#include "app/timing.h"
#include "tests/support/view_rig.h"

#include <QTest>

using kes::ShellState;
using kes::test::ViewRig;

namespace {
const int kToastMs = kes::time::scaledMs(kes::timing::kToast);
}

class FrameTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ViewRig> rig_;

    // The frame of the demo account, its lines loaded.
    bool openFrame(QSize size = {1280, 720}) {
        if (!rig_->storeDemoToken() || !rig_->load(QString(), size))
            return false;
        return QTest::qWaitFor([&] { return rig_->shell() && rig_->shell()->lines()->rowCount() > 0; }, 10000);
    }

  private slots:
    void init() {
        rig_ = std::make_unique<ViewRig>();
        QVERIFY(rig_->ready());
    }
    void cleanup() { rig_.reset(); }

    void layoutByWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        QTest::newRow("779 is narrow") << 779 << false;
        QTest::newRow("780 is wide") << 780 << true;
        QTest::newRow("1280") << 1280 << true;
        QTest::newRow("700") << 700 << false;
    }
    void layoutByWidth() {
        QFETCH(int, width);
        QFETCH(bool, wide);
        QVERIFY(openFrame({width, 720}));
        QCOMPARE(rig_->shown("navList"), wide);
        QCOMPARE(rig_->shown("bottomBar"), !wide);
        QCOMPARE(rig_->text("headerTitle"), QStringLiteral("首页"));
        QVERIFY(!rig_->shown("headerBack")); // the home page has nowhere to go back to
    }

    // The bottom bar names the settings page "我的"; its header says "设置"; back goes home.
    void narrowSettingsTitle() {
        QVERIFY(openFrame({700, 720}));
        QCOMPARE(rig_->visibleTexts(rig_->item("bottom5")), QStringList{QStringLiteral("我的")});
        QVERIFY(rig_->click("bottom5"));
        QCOMPARE(int(rig_->shell()->tab()), 5);
        QCOMPARE(rig_->text("headerTitle"), QStringLiteral("设置"));
        QVERIFY(rig_->shown("settingsPage"));
        QVERIFY(!rig_->shown("homePage"));
        QVERIFY(rig_->click("headerBack"));
        QCOMPARE(int(rig_->shell()->tab()), 0);
        // the notices page has no entry; narrowing on it keeps it
        rig_->resize({1280, 720});
        QVERIFY(rig_->click("nav4"));
        rig_->resize({700, 720});
        QCOMPARE(rig_->text("headerTitle"), QStringLiteral("公告"));
    }

    // The account card of a member opens the settings page.
    void accountCard() {
        QVERIFY(openFrame());
        QTRY_COMPARE_WITH_TIMEOUT(rig_->text("accountFirstLine"), QStringLiteral("de**@kestrel.test"), 5000);
        QVERIFY(rig_->text("accountSecondLine").startsWith(QStringLiteral("有效期至 ")));
        QVERIFY(rig_->text("accountThirdLine").startsWith(QStringLiteral("年卡 · 剩余 ")));
        QVERIFY(rig_->click("accountCard"));
        QCOMPARE(rig_->text("headerTitle"), QStringLiteral("设置"));
    }

    // The re-measure button is in the wide header of the lines page only, and off while a
    // measurement runs (the loopback pings take their real second or two).
    void remeasureButton() {
        QVERIFY(openFrame());
        QVERIFY(!rig_->shown("remeasureButton"));
        QVERIFY(rig_->click("nav1"));
        QCOMPARE(rig_->text("headerTitle"), QStringLiteral("切换线路"));
        QVERIFY(rig_->shown("remeasureButton"));
        ShellState* shell = rig_->shell();
        QVERIFY(QTest::qWaitFor([&] { return !shell->pinging(); }, 20000));
        QVERIFY(rig_->item("remeasureButton")->isEnabled());
        QVERIFY(rig_->click("remeasureButton"));
        QVERIFY(shell->pinging());
        QVERIFY(!rig_->item("remeasureButton")->isEnabled());
        QVERIFY(QTest::qWaitFor([&] { return !shell->pinging(); }, 20000));
        QVERIFY(rig_->item("remeasureButton")->isEnabled());
        rig_->resize({700, 720});
        QVERIFY(!rig_->shown("remeasureButton"));
    }

    // Four frequent lines, and "共 N 条" counts every visible line (the hidden one neither).
    void homeLines() {
        QVERIFY(openFrame());
        QTRY_COMPARE_WITH_TIMEOUT(rig_->text("sectionRightText"), QStringLiteral("共 7 条"), 5000);
        const auto shownTiles = [&] {
            QStringList tiles;
            for (const char* id : {"hk-1", "hk-2", "us-1", "jp-1", "lo-1", "sg-1"})
                if (rig_->shown(QStringLiteral("homeLine_") + id))
                    tiles << id;
            return tiles;
        };
        // The tiles, the member and the invite figures each arrive on their own frame or reply:
        // waited for, so that a loaded machine is not taken for a wrong page.
        QTRY_COMPARE_WITH_TIMEOUT(shownTiles(), (QStringList{"hk-1", "hk-2", "us-1", "jp-1"}), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(rig_->text("statMemberValue"), QStringLiteral("生效中"), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(rig_->text("statInvitedValue"), QStringLiteral("3 人"), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(rig_->shown("noLineHint"), 5000);
        QVERIFY(!rig_->shown("joinButton"));
    }

    // Groups in the order their first line appears, with their counts; the automatic entry.
    void linesPageGroups() {
        QVERIFY(openFrame());
        QVERIFY(rig_->click("nav1"));
        rig_->settle(100);
        QStringList texts = rig_->visibleTexts(rig_->item("linesList"));
        QStringList labels;
        for (const QString& t : texts)
            if (t.endsWith(QStringLiteral(" 条")) || t == QStringLiteral("推荐"))
                labels << t;
        QCOMPARE(labels.first(), QStringLiteral("推荐"));
        QVERIFY(texts.indexOf(QStringLiteral("香港")) < texts.indexOf(QStringLiteral("美国")));
        QVERIFY(texts.indexOf(QStringLiteral("美国")) < texts.indexOf(QStringLiteral("日本")));
        QVERIFY(texts.contains(QStringLiteral("2 条")));
        QVERIFY(!texts.contains(QStringLiteral("新加坡 01"))); // hidden
        QObject* autoLine = rig_->item("autoLine");
        QVERIFY(autoLine);
        QCOMPARE(autoLine->property("name").toString(), QStringLiteral("智能加速"));
        QVERIFY(autoLine->property("selected").toBool());
        // once measured, the entry names the line of the automatic choice
        QVERIFY(QTest::qWaitFor([&] { return !rig_->shell()->fastestNodeId().isEmpty(); }, 20000));
        QVERIFY(autoLine->property("subtitle").toString().startsWith(QStringLiteral("自动 · 当前优选 ")));
    }

    // "切换账号" signs out at once: the login screen alone, the token gone.
    void switchAccount() {
        QVERIFY(openFrame());
        QVERIFY(rig_->click("switchAccountButton"));
        QTRY_COMPARE_WITH_TIMEOUT(rig_->route(), QStringLiteral("/login"), 10000);
        QCOMPARE(rig_->stackDepth(), 1);
        QVERIFY(!rig_->shell());
        QVERIFY(!kes::Store::token());
    }

    // The connection card keeps its height when a line becomes current (the hint holds the
    // pill's room), so the cards under it stay where they are.
    void homeCardKeepsItsHeight() {
        QVERIFY(openFrame());
        QTRY_VERIFY_WITH_TIMEOUT(rig_->shown("homeLine_hk-1"), 5000);
        rig_->settle();
        QVERIFY(rig_->shown("noLineHint"));
        const qreal statsAt = rig_->item("statMember")->mapToScene(QPointF(0, 0)).y();
        QVERIFY(rig_->click("homeLine_hk-1"));
        QTRY_VERIFY_WITH_TIMEOUT(rig_->shown("currentLinePill"), 10000);
        rig_->settle();
        QCOMPARE(rig_->item("statMember")->mapToScene(QPointF(0, 0)).y(), statsAt);
    }

    // A toast shows at the bottom for its 4 seconds (scaled), then goes; it is centred on the
    // content, beside the side bar, in the wide layout and on the window in the narrow one.
    void toastShowsForItsTime() {
        QVERIFY(openFrame());
        rig_->shell()->toast(QStringLiteral("测试消息"));
        rig_->settle(1);
        QVERIFY(rig_->shown("toast"));
        QCOMPARE(rig_->text("toastText"), QStringLiteral("测试消息"));
        const auto centreOf = [&](const char* name) {
            QQuickItem* item = rig_->item(name);
            return item->mapToScene(QPointF(item->width() / 2, 0)).x();
        };
        QCOMPARE(centreOf("toast"), centreOf("pageHeader"));
        QVERIFY(centreOf("toast") > 1280 / 2 + 100);
        rig_->resize({700, 720});
        rig_->settle();
        QCOMPARE(centreOf("toast"), 350.0);
        QTRY_VERIFY_WITH_TIMEOUT(!rig_->shown("toast"), kToastMs * 10 + 1000);
    }
};

QTEST_MAIN(FrameTest)
#include "frame_test.moc"
