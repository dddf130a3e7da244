// The purchase page through the real root, offscreen, against the devservice: the plans while
// loading and loaded, the grid's columns by width, selecting, the order with the cashier handed
// to the URL opener, cancelling, paying, and a refused order.
#include "app/pages/purchase_controller.h"
#include "app/services/url_opener.h"
#include "app/shell/shell_state.h"
#include "tests/support/view_rig.h"

#include <QColor>
#include <QTest>

using kes::PurchaseController;
using kes::test::ViewRig;

namespace {
constexpr int kWait = 20000;
const QStringList kPlanIds{"day", "week", "month", "quarter", "year"};
} // namespace

class BuyPageTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ViewRig> rig_;
    QStringList opened_;

    // The frame of an account without membership at this size, on the purchase page.
    bool openPage(QSize size = {1280, 720}) {
        if (!rig_->storeToken(QStringLiteral("free@kestrel.test")) ||
            !rig_->load(QStringLiteral("/home"), size))
            return false;
        if (!QTest::qWaitFor([&] { return rig_->shell() && purchase(); }, kWait))
            return false;
        rig_->shell()->setProperty("tab", 2);
        rig_->settle();
        return rig_->shown(QStringLiteral("buyPage"));
    }
    PurchaseController* purchase() const {
        return qobject_cast<PurchaseController*>(rig_->find(QStringLiteral("purchaseController")));
    }
    bool loaded() {
        return QTest::qWaitFor([&] { return !purchase()->loading(); }, kWait);
    }
    QStringList textsOf(const QString& objectName) const {
        return rig_->visibleTexts(rig_->item(objectName));
    }
    // A card's texts whatever their order on screen ("¥" sits on the amount's baseline).
    QStringList cardTexts(const QString& planId) const { return sorted(textsOf("plan_" + planId)); }
    static QStringList sorted(QStringList t) {
        t.sort();
        return t;
    }
    bool selected(const QString& planId) const {
        return rig_->item("plan_" + planId)->property("selected").toBool();
    }
    QString payLabel() const { return rig_->item(QStringLiteral("payButton"))->property("label").toString(); }
    // Presses the main button and waits for the waiting card; the order's number.
    QString pay() {
        if (!rig_->click(QStringLiteral("payButton")) ||
            !QTest::qWaitFor([&] { return rig_->shown(QStringLiteral("waitingCard")); }, kWait))
            return {};
        return purchase()->orderNumber();
    }

  private slots:
    void init() {
        opened_.clear();
        kes::UrlOpener::setHandler([this](const QUrl& url) { opened_ << url.toString(); });
        rig_ = std::make_unique<ViewRig>();
        QVERIFY(rig_->ready());
    }
    void cleanup() {
        rig_.reset();
        kes::UrlOpener::setHandler({});
    }

    // "加载中…" while the service's list is on its way; then the plans as cards with their texts,
    // the year plan selected, the main button, the membership of someone without one.
    void loadingThenLoaded() {
        QVERIFY(rig_->dev.fault("/api/plans", {{"delay_ms", 1000}, {"times", 1}})); // the limit is 1.6 s
        QVERIFY(openPage());
        QCOMPARE(textsOf("planSection"), (QStringList{"选择套餐", "加载中…"}));
        QVERIFY(loaded());
        rig_->settle();
        QCOMPARE(textsOf("planSection"), QStringList{"选择套餐"});
        for (const QString& id : kPlanIds)
            QVERIFY2(rig_->shown("plan_" + id), qPrintable(id));
        QCOMPARE(cardTexts("year"), sorted({"年卡", "最划算", "¥", "299", "365 天 · 日均 ¥0.82"}));
        QCOMPARE(cardTexts("month"), sorted({"月卡", "热销", "¥", "29", "30 天 · 日均 ¥0.97"}));
        QCOMPARE(cardTexts("day"), sorted({"天卡", "¥", "9.9", "1 天 · 日均 ¥9.90"}));
        QVERIFY(selected("year"));
        QCOMPARE(rig_->item("plan_year")->property("fill").value<QColor>(), QColor("#E9F1FF"));
        QCOMPARE(rig_->item("plan_day")->property("fill").value<QColor>(), QColor("white"));
        QCOMPARE(payLabel(), QStringLiteral("立即开通 · 年卡 ¥299"));
        QVERIFY(!rig_->shown("waitingCard"));
        QCOMPARE(rig_->text("membershipTitle"), QStringLiteral("当前未开通会员"));
        QCOMPARE(rig_->text("membershipDetail"), QStringLiteral("开通后解锁全部高速线路，不限流量"));
        QCOMPARE(rig_->text("buyFootnote"), QStringLiteral("支持微信 / 支付宝 · 支付成功后自动到账"));
    }

    // Three columns when the grid is wider than 430, else two; the cards share the width.
    void columnsByWidth_data() {
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("cardWidth");
        // narrow frames give the grid the window less 32; wide ones at most 660
        QTest::newRow("grid 430: two") << 462 << 2 << 210.0;
        QTest::newRow("grid 431: three") << 463 << 3 << 137.0;
        QTest::newRow("grid 400: two") << 432 << 2 << 195.0;
        QTest::newRow("wide: 660") << 1280 << 3 << 640.0 / 3;
    }
    void columnsByWidth() {
        QFETCH(int, windowWidth);
        QFETCH(int, columns);
        QFETCH(double, cardWidth);
        QVERIFY(openPage({windowWidth, 720}));
        QVERIFY(loaded());
        rig_->settle();
        QQuickItem* grid = rig_->item("planGrid");
        QCOMPARE(grid->property("columns").toInt(), columns);
        QVERIFY(qAbs(rig_->item("plan_day")->width() - cardWidth) < 0.01);
        // the last card of the first run and the first of the next
        const QQuickItem* endOfRun = rig_->item("plan_" + kPlanIds[columns - 1]);
        const QQuickItem* nextRun = rig_->item("plan_" + kPlanIds[columns]);
        QCOMPARE(endOfRun->y(), 0.0);
        QCOMPARE(nextRun->y(), 128.0 + 10.0);
        QCOMPARE(nextRun->x(), 0.0);
        QVERIFY(qAbs(endOfRun->x() - (columns - 1) * (cardWidth + 10)) < 0.01);
    }

    // A selection, kept across page switches; the order hands the cashier to the opener and
    // waits; "取消" returns the main button and a new press makes a new order, which the cashier
    // marks paid: the toast, the membership on this page and in the side bar's account card.
    void selectPayCancelPayAgainPaid() {
        QVERIFY(openPage());
        QVERIFY(loaded());
        QVERIFY(rig_->click("plan_month"));
        QVERIFY(selected("month"));
        QVERIFY(!selected("year"));
        QCOMPARE(payLabel(), QStringLiteral("立即开通 · 月卡 ¥29"));
        rig_->shell()->setProperty("tab", 0);
        rig_->settle();
        rig_->shell()->setProperty("tab", 2);
        rig_->settle();
        QVERIFY(selected("month"));

        const qreal footnoteAt = rig_->item("buyFootnote")->y();
        const QString first = pay();
        QVERIFY(!first.isEmpty());
        // the waiting card takes the button's place and height: nothing below it moves
        rig_->settle();
        QCOMPARE(rig_->item("waitingCard")->height(), rig_->item("payButton")->height());
        QCOMPARE(rig_->item("buyFootnote")->y(), footnoteAt);
        QCOMPARE(opened_, QStringList{rig_->dev.origin() + "/pay/" + first});
        QVERIFY(!rig_->shown("payButton"));
        QCOMPARE(rig_->text("waitingText"), QStringLiteral("已打开收银台，付款后自动开通…"));
        QVERIFY(rig_->click("cancelPayButton"));
        QVERIFY(rig_->shown("payButton"));
        QVERIFY(!rig_->shown("waitingCard"));

        const QString second = pay();
        QVERIFY(!second.isEmpty());
        QVERIFY(second != first);
        QVERIFY(rig_->dev.pay(second));
        QTRY_COMPARE_WITH_TIMEOUT(rig_->text("toastText"), QStringLiteral("支付成功，会员已开通"), kWait);
        QVERIFY(rig_->shown("payButton"));
        QTRY_COMPARE_WITH_TIMEOUT(rig_->text("membershipTitle"), QStringLiteral("当前：月卡"), kWait);
        QVERIFY(rig_->text("membershipDetail").startsWith(QStringLiteral("有效期至 ")));
        QVERIFY(rig_->text("membershipDetail").endsWith(QStringLiteral("（剩余 30 天）")));
        QVERIFY(rig_->text("accountThirdLine").startsWith(QStringLiteral("月卡 · 剩余 ")));
    }

    // A cashier address the system is not given (an app's scheme): a toast, the address with its
    // copy button instead of the main button, and the waiting card only once "等待付款结果" is
    // pressed; it does not claim that the cashier is open.
    void aCashierNotOpened() {
        QVERIFY(openPage());
        QVERIFY(loaded());
        const QString address = QStringLiteral("alipays://platformapi/startapp?appId=20000067&<b>x</b>");
        QVERIFY(rig_->dev.fault(
            "/api/subscribe",
            {{"body", QStringLiteral(R"({"ok":true,"out_trade_no":"T7","payurl":"%1"})").arg(address)},
             {"content_type", "application/json"},
             {"times", 1}}));
        QVERIFY(rig_->click("payButton"));
        QTRY_VERIFY_WITH_TIMEOUT(rig_->shown("cashierCard"), kWait);
        rig_->settle(); // laid out before its buttons are pressed
        QCOMPARE(rig_->text("toastText"), QStringLiteral("无法打开收银台，请复制地址后付款"));
        QVERIFY(!rig_->shown("payButton"));
        QVERIFY(!rig_->shown("waitingCard"));
        QCOMPARE(rig_->text("cashierAddress"), address); // as it is, not read as markup
        QVERIFY(rig_->shown("copyCashierButton"));
        QVERIFY(opened_.isEmpty());
        QVERIFY(rig_->click("keepWaitingButton"));
        QTRY_VERIFY_WITH_TIMEOUT(rig_->shown("waitingCard"), kWait);
        QVERIFY(!rig_->shown("cashierCard"));
        QCOMPARE(rig_->text("waitingText"), QStringLiteral("等待付款，付款后自动开通…"));
        QVERIFY(rig_->shown("copyCashierWhileWaiting"));
        QVERIFY(rig_->click("cancelPayButton"));
        QVERIFY(rig_->shown("payButton"));
    }

    // A refused order says why in a toast, and the main button works again.
    void refusedOrder() {
        QVERIFY(openPage());
        QVERIFY(loaded());
        QVERIFY(rig_->dev.fault("/api/subscribe", {{"body", R"({"ok":false,"error":"套餐已下架"})"},
                                                   {"content_type", "application/json"},
                                                   {"times", 1}}));
        QVERIFY(rig_->click("payButton"));
        QTRY_COMPARE_WITH_TIMEOUT(rig_->text("toastText"), QStringLiteral("套餐已下架"), kWait);
        QVERIFY(!purchase()->paying());
        QVERIFY(rig_->shown("payButton"));
        QVERIFY(!rig_->shown("waitingCard"));
        QVERIFY(opened_.isEmpty());
    }
};

QTEST_MAIN(BuyPageTest)
#include "buy_page_test.moc"
