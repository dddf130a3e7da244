#include "app/pages/purchase_controller.h"
#include "app/services/clipboard.h"
#include "app/services/store.h"
#include "app/services/url_opener.h"
#include "app/timing.h"
#include "tests/support/dev_service.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using kes::Clipboard;
using kes::PurchaseController;
using kes::Store;
using kes::UrlOpener;
using kes::test::DevService;

namespace {
const QString kPaid = QStringLiteral("支付成功，会员已开通");
const QString kNotOpened = QStringLiteral("无法打开收银台，请复制地址后付款");
constexpr int kWait = 10000; // ms a test waits for the service at most

QByteArray json(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}
} // namespace

// The purchase page's controller against the devservice: plans, orders, the cashier link and
// the polling until the cashier's button marks the order paid.
class PurchaseControllerTest : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    DevService svc_;
    QStringList toasts_;
    int refreshes_ = 0;
    QStringList opened_;

    std::unique_ptr<PurchaseController> page() {
        auto pc = std::make_unique<PurchaseController>();
        pc->setEffects({[this](const QString& t) { toasts_ << t; }, [this] { ++refreshes_; }});
        return pc;
    }
    std::unique_ptr<PurchaseController> loadedPage() {
        auto pc = page();
        [&] { QTRY_VERIFY_WITH_TIMEOUT(!pc->loading(), kWait); }();
        return pc;
    }
    int statusQueries() const { return static_cast<int>(svc_.requests("/api/order_status").size()); }
    // Places an order and waits until its page waits for payment.
    QString order(PurchaseController& pc) {
        pc.pay();
        [&] { QTRY_VERIFY_WITH_TIMEOUT(pc.waiting(), kWait); }();
        return pc.orderNumber();
    }

  private slots:
    void initTestCase() {
        QVERIFY(home_.isValid());
        qputenv("XDG_CONFIG_HOME", home_.path().toUtf8());
        QVERIFY2(svc_.start(), qPrintable(svc_.lastError()));
        UrlOpener::setHandler([this](const QUrl& url) { opened_ << url.toString(); });
    }
    void init() {
        QVERIFY(svc_.reset(true));
        Store::setToken(svc_.login());
        toasts_.clear();
        refreshes_ = 0;
        opened_.clear();
    }

    // The service's list replaces the built-in one only when usable; loading ends either way.
    void plansLoad_data() {
        QTest::addColumn<QJsonValue>("served"); // undefined: the request fails
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QString>("selected");
        const QStringList builtIn{"day", "week", "month", "quarter", "year"};
        QTest::newRow("unreachable") << QJsonValue(QJsonValue::Undefined) << builtIn << "year";
        QTest::newRow("empty list") << QJsonValue(QJsonArray{}) << builtIn << "year";
        QTest::newRow("no usable entry") << QJsonValue(QJsonArray{QJsonObject{{"name", "x"}}}) << builtIn << "year";
        QTest::newRow("amount not a number")
            << QJsonValue(QJsonArray{QJsonObject{{"id", "a"}, {"amount", "9.9"}}}) << builtIn << "year";
        QTest::newRow("service plans, no best value: the last")
            << QJsonValue(QJsonArray{QJsonObject{{"id", "a"}, {"amount", 1}}, QJsonObject{{"id", "b"}, {"amount", 2}}})
            << QStringList{"a", "b"} << "b";
        QTest::newRow("the year plan again stays selected")
            << QJsonValue(QJsonArray{QJsonObject{{"id", "year"}, {"amount", 300}},
                                     QJsonObject{{"id", "b"}, {"tag", "最划算"}}})
            << QStringList{"year", "b"} << "year";
    }
    void plansLoad() {
        QFETCH(QJsonValue, served);
        QFETCH(QStringList, ids);
        QFETCH(QString, selected);
        if (served.isUndefined())
            QVERIFY(svc_.fault("/api/plans", {{"mode", "cut"}}));
        else
            QVERIFY(svc_.patchState({{"plans", served}}));
        auto pc = page();
        QVERIFY(pc->loading());
        QTRY_VERIFY_WITH_TIMEOUT(!pc->loading(), kWait);
        QStringList got;
        for (const kes::Plan& p : pc->plans()->plans())
            got << p.id;
        QCOMPARE(got, ids);
        QCOMPARE(pc->selectedId(), selected);
    }

    void aSelectionMadeWhileLoadingStays() {
        QVERIFY(svc_.patchState({{"plans", QJsonArray{QJsonObject{{"id", "month"}}, QJsonObject{{"id", "z"}}}}}));
        auto pc = page();
        pc->select("month"); // before the list can have arrived
        QCOMPARE(pc->payText(), QString("立即开通 · 月卡 ¥29"));
        QTRY_VERIFY_WITH_TIMEOUT(!pc->loading(), kWait);
        QCOMPARE(pc->selectedId(), QString("month"));
        QCOMPARE(pc->payText(), QString("立即开通 · month ¥0"));
        pc->select("no-such-plan");
        QCOMPARE(pc->selectedId(), QString("month"));
    }

    void paidAtTheCashier() {
        auto pc = loadedPage();
        QCOMPARE(pc->payText(), QString("立即开通 · 年卡 ¥299"));
        pc->pay();
        QVERIFY(pc->paying());
        pc->pay(); // ignored while paying
        QTRY_VERIFY_WITH_TIMEOUT(pc->waiting(), kWait);
        QVERIFY(!pc->paying());
        const QString trade = pc->orderNumber();
        QVERIFY(!trade.isEmpty());
        QCOMPARE(svc_.requests("/api/subscribe").size(), 1);
        QCOMPARE(opened_, QStringList{svc_.origin() + "/pay/" + trade});
        QTRY_VERIFY_WITH_TIMEOUT(statusQueries() >= 2, kWait); // asks while unpaid
        QVERIFY(toasts_.isEmpty());

        QVERIFY(svc_.pay(trade));
        QTRY_VERIFY_WITH_TIMEOUT(!pc->waiting(), kWait);
        QCOMPARE(toasts_, QStringList{kPaid});
        QCOMPARE(refreshes_, 1);
        const int asked = statusQueries();
        QTest::qWait(kes::time::scaledMs(kes::timing::kOrderPoll) * 4);
        QCOMPARE(statusQueries(), asked); // no tick after payment
    }

    // Answers that arrive after payment was seen, after "取消" or for an older order change nothing.
    void lateAnswers_data() {
        QTest::addColumn<QString>("after");
        QTest::newRow("paid already") << "paid";
        QTest::newRow("cancel") << "cancel";
        QTest::newRow("a new order") << "new order";
    }
    void lateAnswers() {
        QFETCH(QString, after);
        // Each answer takes more than two ticks, so several queries are under way at once.
        const int delay = kes::time::scaledMs(kes::timing::kOrderPoll) * 5 / 2;
        QVERIFY(svc_.fault("/api/order_status", {{"delay_ms", delay}}));
        auto pc = loadedPage();
        const QString trade = order(*pc);
        QTRY_VERIFY_WITH_TIMEOUT(statusQueries() >= 1, kWait);
        QVERIFY(svc_.pay(trade)); // every answer still under way now says "paid"
        if (after == "cancel") {
            pc->cancel();
            QVERIFY(!pc->waiting());
        } else if (after == "new order") {
            pc->cancel();
            QVERIFY(order(*pc) != trade);
        }
        QTest::qWait(delay * 3);
        if (after == "paid") {
            QCOMPARE(toasts_, QStringList{kPaid});
            QCOMPARE(refreshes_, 1);
            QVERIFY(!pc->waiting());
        } else {
            QCOMPARE(toasts_, QStringList{});
            QCOMPARE(refreshes_, 0);
        }
        QCOMPARE(pc->waiting(), after == "new order");
    }

    void cancelThenANewOrder() {
        auto pc = loadedPage();
        const QString first = order(*pc);
        pc->cancel();
        QVERIFY(!pc->waiting());
        QCOMPARE(pc->orderNumber(), first); // kept, but nothing asks about it
        const int asked = statusQueries();
        QTest::qWait(kes::time::scaledMs(kes::timing::kOrderPoll) * 4);
        QCOMPARE(statusQueries(), asked);
        const QString second = order(*pc);
        QVERIFY(second != first);
        QCOMPARE(opened_.size(), 2);
        QVERIFY(svc_.pay(second));
        QTRY_COMPARE_WITH_TIMEOUT(toasts_, QStringList{kPaid}, kWait);
    }

    void givesUpAfter120Queries() {
        auto pc = loadedPage();
        QSignalSpy gaveUp(pc.get(), &PurchaseController::gaveUp);
        order(*pc);
        QTRY_VERIFY_WITH_TIMEOUT(gaveUp.count() == 1, 60000);
        QVERIFY(!pc->waiting());
        QCOMPARE(statusQueries(), kes::timing::kOrderPollMaxTicks);
        QCOMPARE(pc->pollCount(), kes::timing::kOrderPollMaxTicks + 1); // the 121st tick asked nothing
        QVERIFY(toasts_.isEmpty());
    }

    // What the order reply says, and what the page does then.
    void orderReplies_data() {
        QTest::addColumn<QByteArray>("reply"); // empty: no token, so no request at all
        QTest::addColumn<bool>("waits");
        QTest::addColumn<QStringList>("toasts");
        QTest::addColumn<int>("opened");
        QTest::addColumn<bool>("choosing"); // the address is shown and nothing polls yet
        QTest::newRow("refused with a message") << json({{"ok", false}, {"error", "套餐已下架"}}) << false
                                                << QStringList{"套餐已下架"} << 0 << false;
        QTest::newRow("refused without a message")
            << json({{"ok", false}}) << false << QStringList{"下单失败"} << 0 << false;
        QTest::newRow("ok as text") << json({{"ok", "true"}, {"out_trade_no", "T1"}}) << false
                                    << QStringList{"下单失败"} << 0 << false;
        QTest::newRow("accepted without an order number")
            << json({{"ok", true}, {"payurl", "https://127.0.0.1/pay/x"}}) << false << QStringList{"下单失败"}
            << 0 << false;
        QTest::newRow("no cashier link: waits all the same")
            << json({{"ok", true}, {"out_trade_no", "T2"}}) << true << QStringList{} << 0 << false;
        QTest::newRow("empty cashier link: waits all the same")
            << json({{"ok", true}, {"out_trade_no", "T2"}, {"payurl", " "}}) << true << QStringList{} << 0
            << false;
        // Never handed to the system: the user is told, and decides whether to wait.
        for (const char* url :
             {"alipays://platformapi/startapp?appId=20000067", "javascript:alert(1)", "file:///etc/passwd",
              "ms-settings:network", "/pay/T3", "https//no-scheme", "ftp://127.0.0.1/x"})
            QTest::newRow(url) << json({{"ok", true}, {"out_trade_no", "T3"}, {"payurl", url}}) << false
                               << QStringList{kNotOpened} << 0 << true;
        QTest::newRow("http link opened")
            << json({{"ok", true}, {"out_trade_no", "T4"}, {"payurl", "http://127.0.0.1:1/p"}}) << true
            << QStringList{} << 1 << false;
        QTest::newRow("no token") << QByteArray() << false << QStringList{"网络异常，请稍后再试"} << 0
                                  << false;
        QTest::newRow("not JSON") << QByteArray("<html>") << false << QStringList{"网络异常，请稍后重试"} << 0
                                  << false;
    }
    void orderReplies() {
        QFETCH(QByteArray, reply);
        QFETCH(bool, waits);
        QFETCH(QStringList, toasts);
        QFETCH(int, opened);
        QFETCH(bool, choosing);
        if (reply.isEmpty())
            Store::setToken(std::nullopt);
        else
            QVERIFY(svc_.fault("/api/subscribe", {{"body", QString::fromUtf8(reply)}, {"content_type", "application/json"}}));
        auto pc = loadedPage();
        QSignalSpy ordered(pc.get(), &PurchaseController::ordered);
        pc->pay();
        QTRY_VERIFY_WITH_TIMEOUT(!pc->paying(), kWait);
        QCOMPARE(pc->waiting(), waits);
        QCOMPARE(toasts_, toasts);
        QCOMPARE(opened_.size(), opened);
        QCOMPARE(pc->choosing(), choosing);
        QCOMPARE(pc->cashierAddress().isEmpty(), !choosing);
        QCOMPARE(ordered.count(), waits || choosing ? 1 : 0);
        if (waits)
            QTRY_VERIFY_WITH_TIMEOUT(statusQueries() >= 1, kWait); // polls the order it was given
        if (choosing) {
            QTest::qWait(kes::time::scaledMs(kes::timing::kOrderPoll) * 3);
            QCOMPARE(statusQueries(), 0);
        }
    }

    // A cashier that cannot be opened: its address can be copied, and the order is polled once
    // the user chooses to wait (or not at all after "取消"); the waiting card then does not claim
    // that the cashier is open.
    void aCashierNotOpened() {
        const QString address = QStringLiteral("alipays://platformapi/startapp?appId=20000067");
        QStringList copied;
        Clipboard::setHandler([&](const QString& text) { copied << text; });
        for (const bool wait : {true, false}) {
            QVERIFY(svc_.reset(true));
            toasts_.clear();
            QVERIFY(svc_.fault("/api/subscribe",
                               {{"body", QString::fromUtf8(json(
                                             {{"ok", true}, {"out_trade_no", "T5"}, {"payurl", address}}))},
                                {"content_type", "application/json"}}));
            auto pc = loadedPage();
            pc->pay();
            QTRY_VERIFY_WITH_TIMEOUT(pc->choosing(), kWait);
            QCOMPARE(pc->cashierAddress(), address);
            pc->copyCashierAddress();
            QCOMPARE(copied.takeLast(), address);
            QCOMPARE(toasts_, (QStringList{kNotOpened, "收银台地址已复制"}));
            if (wait) {
                pc->keepWaiting();
                QVERIFY(pc->waiting());
                QVERIFY(!pc->choosing());
                QCOMPARE(pc->waitingText(), QStringLiteral("等待付款，付款后自动开通…"));
                QTRY_VERIFY_WITH_TIMEOUT(statusQueries() >= 1, kWait);
            } else {
                pc->cancel();
                QVERIFY(!pc->choosing());
                pc->keepWaiting(); // too late: nothing to wait for
                QVERIFY(!pc->waiting());
                QTest::qWait(kes::time::scaledMs(kes::timing::kOrderPoll) * 3);
                QCOMPARE(statusQueries(), 0);
            }
        }
        Clipboard::setHandler({});
    }

    void anOpenerThatThrows() {
        UrlOpener::setHandler([](const QUrl&) { throw std::runtime_error("no browser"); });
        auto pc = loadedPage();
        pc->pay();
        QTRY_VERIFY_WITH_TIMEOUT(!pc->paying(), kWait);
        UrlOpener::setHandler([this](const QUrl& url) { opened_ << url.toString(); });
        QVERIFY(!pc->waiting());
        QCOMPARE(toasts_, QStringList{"网络异常，请稍后再试"});
    }

    void aPageGoneAwayStopsAsking() {
        auto pc = loadedPage();
        order(*pc);
        pc.reset();
        const int asked = statusQueries();
        QTest::qWait(kes::time::scaledMs(kes::timing::kOrderPoll) * 4);
        QCOMPARE(statusQueries(), asked);
    }
};

QTEST_GUILESS_MAIN(PurchaseControllerTest)
#include "purchase_controller_test.moc"
