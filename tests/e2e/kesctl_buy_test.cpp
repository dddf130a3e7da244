// `kesctl plans` and `kesctl buy` against the devservice: the purchase page's controller without
// a window; the order is paid on the cashier page while kesctl polls it.
#include "tests/support/dev_service.h"

#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class KesctlBuyTest : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    kes::test::DevService service_;

    void prepare(QProcess& p) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KES_PASSWORD"), QString::fromLatin1(kes::test::DevService::demoPassword));
        for (const char* v : {"HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME"})
            env.insert(QString::fromLatin1(v), home_.filePath(QString::fromLatin1(v)));
        p.setProcessEnvironment(env);
    }
    static QList<QJsonObject> lines(const QByteArray& out) {
        QList<QJsonObject> list;
        for (const QByteArray& line : out.split('\n'))
            if (!line.isEmpty())
                list.append(QJsonDocument::fromJson(line).object());
        return list;
    }
    QList<QJsonObject> kesctl(const QStringList& args, int* exitCode) {
        QProcess p;
        prepare(p);
        p.start(QStringLiteral(KES_KESCTL_PATH), args);
        p.closeWriteChannel();
        if (!p.waitForFinished(60000))
            return {};
        *exitCode = p.exitCode();
        return lines(p.readAllStandardOutput());
    }

  private slots:
    void initTestCase() {
        QVERIFY(home_.isValid());
        QVERIFY2(service_.start(), qPrintable(service_.lastError()));
        int rc = -1;
        kesctl({"login", kes::test::DevService::demoEmail}, &rc);
        QCOMPARE(rc, 0);
    }

    void plans() {
        int rc = -1;
        const auto out = kesctl({"plans"}, &rc);
        QCOMPARE(rc, 0);
        QCOMPARE(out.size(), 5);
        QCOMPARE(out.last().value("id").toString(), QString("year"));
        QCOMPARE(out.last().value("selected").toBool(), true);
        QCOMPARE(out.last().value("per_day").toString(), QString("365 天 · 日均 ¥0.82"));
    }

    void buyPaidAtTheCashier() {
        QProcess p;
        prepare(p);
        p.start(QStringLiteral(KES_KESCTL_PATH), {"buy", "week"});
        p.closeWriteChannel();
        QString trade;
        QByteArray seen;
        QTRY_VERIFY_WITH_TIMEOUT((seen += p.readAllStandardOutput(), !lines(seen).isEmpty()), 30000);
        const QJsonObject order = lines(seen).first();
        trade = order.value("out_trade_no").toString();
        QVERIFY(!trade.isEmpty());
        QCOMPARE(order.value("payurl").toString(), service_.origin() + "/pay/" + trade);
        QVERIFY(service_.pay(trade));
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        const auto out = lines(seen + p.readAllStandardOutput());
        QCOMPARE(out.last(), (QJsonObject{{"cmd", "buy"}, {"ok", true}, {"end", "paid"}}));
        int toasts = 0;
        for (const QJsonObject& l : out)
            toasts += l.value("toast").toString() == QStringLiteral("支付成功，会员已开通") ? 1 : 0;
        QCOMPARE(toasts, 1);
    }

    void buyWhatIsNotOffered() {
        int rc = -1;
        const auto out = kesctl({"buy", "lifetime"}, &rc);
        QCOMPARE(rc, 2);
        QCOMPARE(out.last().value("ok").toBool(), false);
    }

    // An order the service does not take ends with a line that says why.
    void aRefusedOrderSaysWhy() {
        QVERIFY(service_.fault(QStringLiteral("/api/subscribe"),
                               {{"method", "POST"}, {"mode", "cut"}, {"times", 1}}));
        int rc = -1;
        const auto out = kesctl({"buy", "week"}, &rc);
        QCOMPARE(rc, 1);
        QCOMPARE(out.last().value("end").toString(), QStringLiteral("failed"));
        QVERIFY(!out.last().value("error").toString().isEmpty());
        QCOMPARE(out.last().value("error"), out.value(out.size() - 2).value("toast"));
    }
};

QTEST_GUILESS_MAIN(KesctlBuyTest)
#include "kesctl_buy_test.moc"
