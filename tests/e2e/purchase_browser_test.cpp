// Buying a membership end to end, paid in a real browser: the purchase page's controller places
// the order at the devservice and hands the cashier link to the URL opener, which here (a test
// hook) gives it to Debian's headless Chromium; the browser loads the cashier page and its pay
// button is clicked. The page's polling must see the order paid, say so once, and reload the user
// record, so that the frame shows the membership.
//
// The whole test (devservice, client, browser) runs in a network namespace of its own with only
// loopback up: the browser reaches for outside hosts whatever it is told.
#include "app/pages/purchase_controller.h"
#include "app/services/url_opener.h"
#include "tests/e2e/road_rig.h"
#include "tests/support/loopback_namespace.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using kes::PurchaseController;
using kes::test::RoadRig;

namespace {
constexpr int kBrowserExitNoBrowser = 3;
constexpr int kWait = 90000; // ms: a browser's start on a loaded machine included
QString namespaceError;      // set in main, before any thread
} // namespace

class PurchaseBrowserTest : public QObject {
    Q_OBJECT
    QTemporaryDir work_;
    QProcess browser_;
    QStringList handedOver_;

    // The URL opener of the client, pointed at the browser.
    void openInBrowser(const QUrl& url, const QString& ca) {
        handedOver_ << url.toString();
        browser_.setProgram(QStringLiteral("/usr/bin/python3"));
        browser_.setArguments({QStringLiteral(KES_BROWSER_PAY), url.toString(), QStringLiteral("--ca"), ca,
                               QStringLiteral("--work"), work_.filePath(QStringLiteral("browser"))});
        browser_.setProcessChannelMode(QProcess::MergedChannels);
        browser_.start();
    }

  private slots:
    void initTestCase() {
        if (!namespaceError.isEmpty())
            QSKIP(qPrintable("no network namespace of our own to run a browser in: " + namespaceError));
        QVERIFY(work_.isValid());
    }

    void memberAfterPayingAtTheCashier() {
        RoadRig rig(this);
        QVERIFY(rig.ready());
        // Not a member yet.
        const QJsonObject notMember{{"email", kes::test::DevService::demoEmail},
                                    {"active", false},
                                    {"plan_name", QJsonValue::Null},
                                    {"expire_at", QJsonValue::Null}};
        QVERIFY(rig.dev.patchState({{"accounts", QJsonArray{notMember}}}));
        QVERIFY(rig.signIn());
        QCOMPARE(rig.core()->me->value("active"), QJsonValue(false));

        kes::UrlOpener::setHandler([&](const QUrl& url) { openInBrowser(url, rig.dev.caPath()); });
        PurchaseController page;
        page.setShell(rig.shell.get());
        QVERIFY(!page.member());
        QCOMPARE(page.memberTitle(), QString("当前未开通会员"));
        QTRY_VERIFY_WITH_TIMEOUT(!page.loading(), kWait);
        page.select("month");
        QSignalSpy paid(&page, &PurchaseController::paid);
        QSignalSpy gaveUp(&page, &PurchaseController::gaveUp);
        page.pay();
        QTRY_VERIFY_WITH_TIMEOUT(page.waiting(), kWait);
        const QString trade = page.orderNumber();
        QCOMPARE(handedOver_, QStringList{rig.dev.origin() + "/pay/" + trade});

        QTRY_VERIFY_WITH_TIMEOUT(browser_.state() == QProcess::NotRunning || !paid.isEmpty() || !gaveUp.isEmpty(),
                                 kWait);
        if (browser_.state() != QProcess::NotRunning)
            QVERIFY(browser_.waitForFinished(kWait));
        const QString said = QString::fromUtf8(browser_.readAll());
        if (browser_.exitCode() == kBrowserExitNoBrowser)
            QSKIP(qPrintable("no browser can start here: " + said.trimmed()));
        QVERIFY2(browser_.exitCode() == 0, qPrintable(said));

        QTRY_VERIFY_WITH_TIMEOUT(!paid.isEmpty() || !gaveUp.isEmpty(), kWait);
        QCOMPARE(gaveUp.count(), 0);
        QVERIFY(!page.waiting());
        // The browser pressed the button: the form's request came from it.
        const QJsonArray posts = rig.dev.requests("/pay/" + trade);
        bool fromBrowser = false;
        for (const QJsonValue& r : posts) {
            const QJsonObject entry = r.toObject();
            if (entry.value("method").toString() == "POST" &&
                entry.value("headers").toObject().value("user-agent").toString().contains("Chrome"))
                fromBrowser = true;
        }
        QVERIFY2(fromBrowser, QJsonDocument(posts).toJson().constData());

        QCOMPARE(rig.toasts.count(QStringLiteral("支付成功，会员已开通")), 1);
        QTRY_COMPARE_WITH_TIMEOUT(rig.core()->me->value("active"), QJsonValue(true), kWait);
        QCOMPARE(rig.core()->me->value("plan_name").toString(), QString("月卡"));
        QVERIFY(page.member());
        QCOMPARE(page.memberTitle(), QString("当前：月卡"));
        QVERIFY(page.memberDetail().startsWith("有效期至 "));
        QVERIFY(page.memberDetail().endsWith("（剩余 30 天）"));
        kes::UrlOpener::setHandler({});
    }
};

int main(int argc, char** argv) {
    namespaceError = kes::test::enterLoopbackNamespace();
    QCoreApplication app(argc, argv);
    PurchaseBrowserTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "purchase_browser_test.moc"
