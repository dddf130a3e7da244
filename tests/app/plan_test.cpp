#include "app/pages/plan.h"
#include "app/pages/plan_list_model.h"
#include "app/pages/purchase_controller.h"
#include "app/shell/user_record.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QTest>

using kes::Plan;
namespace plans = kes::plans;

namespace {
constexpr qint64 kNow = 1798675200; // 2026-12-31 00:00 UTC
QJsonArray array(const char* json) {
    return QJsonDocument::fromJson(json).array();
}
QStringList ids(const QList<Plan>& list) {
    QStringList out;
    for (const Plan& p : list)
        out << p.id;
    return out;
}
} // namespace

class PlanTest : public QObject {
    Q_OBJECT
  private slots:
    void money_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 299.0 << "299";
        QTest::newRow("29") << 29.0 << "29";
        QTest::newRow("one decimal") << 9.9 << "9.9";
        QTest::newRow("19.9") << 19.9 << "19.9";
        QTest::newRow("12.5") << 12.5 << "12.5";
        QTest::newRow("two decimals") << 12.34 << "12.34";
        QTest::newRow("zero inside") << 12.05 << "12.05";
        QTest::newRow("zero") << 0.0 << "0";
    }
    void money() {
        QFETCH(double, amount);
        QFETCH(QString, text);
        QCOMPARE(plans::money(amount), text);
    }

    void perDay_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("text");
        QTest::newRow("year") << 299.0 << 365 << "365 天 · 日均 ¥0.82";
        QTest::newRow("day") << 9.9 << 1 << "1 天 · 日均 ¥9.90";
        QTest::newRow("no days: the whole amount") << 12.0 << 0 << "0 天 · 日均 ¥12.00";
        QTest::newRow("negative days") << 5.0 << -3 << "-3 天 · 日均 ¥5.00";
    }
    void perDay() {
        QFETCH(double, amount);
        QFETCH(int, days);
        QFETCH(QString, text);
        QCOMPARE(plans::perDayText(Plan{"x", "x", amount, days, std::nullopt}), text);
    }

    void builtInList() {
        const QList<Plan>& b = plans::builtIn();
        QCOMPARE(ids(b), QStringList({"day", "week", "month", "quarter", "year"}));
        QCOMPARE(b[2].tag, std::optional<QString>("热销"));
        QCOMPARE(b[4].tag, std::optional<QString>("最划算"));
        QCOMPARE(plans::perDayText(b[4]), QString("365 天 · 日均 ¥0.82"));
    }

    // The service's list: what is kept, what is defaulted, and what makes the whole list unusable.
    void fromService_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("usable");
        QTest::addColumn<QStringList>("ids");
        QTest::newRow("two plans") << QByteArray(R"([{"id":"a","amount":1},{"id":"b","amount":2}])") << true
                                   << QStringList{"a", "b"};
        QTest::newRow("without or with an empty id: left out")
            << QByteArray(R"([{"name":"x"},{"id":""},{"id":"c"}])") << true << QStringList{"c"};
        QTest::newRow("a numeric id as text") << QByteArray(R"([{"id":7}])") << true << QStringList{"7"};
        QTest::newRow("nothing usable") << QByteArray(R"([{"name":"x"}])") << true << QStringList{};
        QTest::newRow("amount as text")
            << QByteArray(R"([{"id":"a","amount":"9.9"}])") << false << QStringList{};
        QTest::newRow("days as text, later entry")
            << QByteArray(R"([{"id":"a"},{"id":"b","days":"30"}])") << false << QStringList{};
        QTest::newRow("amount null") << QByteArray(R"([{"id":"a","amount":null}])") << false << QStringList{};
        QTest::newRow("days no int can hold")
            << QByteArray(R"([{"id":"a","days":1e12}])") << false << QStringList{};
        QTest::newRow("bad values of an entry without id do not count")
            << QByteArray(R"([{"amount":"x"},{"id":"a"}])") << true << QStringList{"a"};
    }
    void fromService() {
        QFETCH(QByteArray, json);
        QFETCH(bool, usable);
        QFETCH(QStringList, ids);
        const auto list = plans::fromService(QJsonDocument::fromJson(json).array());
        QCOMPARE(list.has_value(), usable);
        if (list)
            QCOMPARE(::ids(*list), ids);
    }

    void defaultsOfAnEntry() {
        const auto list = plans::fromService(
            array(R"([{"id":"p"},{"id":"q","name":"Q","amount":12.5,"days":7.9,"tag":"新"}])"));
        QVERIFY(list);
        QCOMPARE((*list)[0], (Plan{"p", "p", 0.0, 30, std::nullopt}));
        QCOMPARE((*list)[1], (Plan{"q", "Q", 12.5, 7, QString("新")}));
        const auto emptyTag = plans::fromService(array(R"([{"id":"p","tag":""}])"));
        QCOMPARE((*emptyTag)[0].tag, std::nullopt);
    }

    void selection_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("best value tagged")
            << QByteArray(R"([{"id":"a"},{"id":"b","tag":"最划算"},{"id":"c"}])") << "year"
            << "b";
        QTest::newRow("no tag: the last")
            << QByteArray(R"([{"id":"a"},{"id":"b","tag":"热销"},{"id":"c"}])") << "year"
            << "c";
        QTest::newRow("the current one stays")
            << QByteArray(R"([{"id":"month"},{"id":"y","tag":"最划算"}])") << "month"
            << "month";
    }
    void selection() {
        QFETCH(QByteArray, json);
        QFETCH(QString, before);
        QFETCH(QString, after);
        QCOMPARE(plans::selectionAfterLoad(*plans::fromService(array(json)), before), after);
    }

    void gridColumns_data() {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("card");
        QTest::newRow("430: two") << 430.0 << 2 << 210.0;
        QTest::newRow("431: three") << 431.0 << 3 << 137.0;
        QTest::newRow("660") << 624.0 << 3 << 201.33333333333334;
    }
    void gridColumns() {
        QFETCH(double, width);
        QFETCH(int, columns);
        QFETCH(double, card);
        QCOMPARE(kes::PurchaseController::gridColumns(width), columns);
        QCOMPARE(kes::PurchaseController::cardWidth(width), card);
    }

    // The membership card's lines, whole, from the user record at a fixed time.
    void membershipLines_data() {
        QTest::addColumn<QByteArray>("me");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("detail");
        const qint64 expire = kNow + 30 * 86400 - 3600; // 719 hours: 30 days
        const QString date = QDateTime::fromSecsSinceEpoch(expire).toString("yyyy-MM-dd");
        const QByteArray at = QByteArray::number(expire);
        QTest::newRow("member") << QByteArray(R"({"active":true,"plan_name":"年卡","expire_at":)" + at + "}")
                                << "当前：年卡"
                                << "有效期至 " + date + "（剩余 30 天）";
        QTest::newRow("member without a plan name")
            << QByteArray(R"({"active":true,"expire_at":)" + at + "}") << "当前：会员"
            << "有效期至 " + date + "（剩余 30 天）";
        QTest::newRow("member without an end")
            << QByteArray(R"({"active":true,"plan_name":"月卡"})") << "当前：月卡"
            << "有效期至 -（剩余 0 天）";
        QTest::newRow("not a member")
            << QByteArray(R"({"active":false,"plan_name":"年卡","expire_at":)" + at + "}") << "当前未开通会员"
            << "开通后解锁全部高速线路，不限流量";
        QTest::newRow("active not exactly true") << QByteArray(R"({"active":1})") << "当前未开通会员"
                                                 << "开通后解锁全部高速线路，不限流量";
    }
    void membershipLines() {
        QFETCH(QByteArray, me);
        QFETCH(QString, title);
        QFETCH(QString, detail);
        const auto user = kes::UserRecord::from(QJsonDocument::fromJson(me).object(), kNow);
        QCOMPARE(kes::PurchaseController::memberTitleOf(user).toUtf8(), title.toUtf8());
        QCOMPARE(kes::PurchaseController::memberDetailOf(user).toUtf8(), detail.toUtf8());
    }

    void modelMarksTheSelection() {
        kes::PlanListModel model;
        QCOMPARE(model.rowCount(), 5);
        auto selected = [&](int row) {
            return model.index(row).data(kes::PlanListModel::SelectedRole).toBool();
        };
        QVERIFY(selected(4) && !selected(0));
        QCOMPARE(model.index(4).data(kes::PlanListModel::MoneyRole).toString(), QString("299"));
        QCOMPARE(model.index(4).data(kes::PlanListModel::GoldTagRole).toBool(), true);
        QCOMPARE(model.index(2).data(kes::PlanListModel::GoldTagRole).toBool(), false);
        int resets = 0;
        connect(&model, &QAbstractItemModel::modelReset, this, [&] { ++resets; });
        model.set(model.plans(), "day");
        QVERIFY(selected(0) && !selected(4));
        QCOMPARE(resets, 0);
    }
};

QTEST_GUILESS_MAIN(PlanTest)
#include "plan_test.moc"
