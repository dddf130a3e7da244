// Buying a membership end to end, paid in a real browser, through the client's real root
// offscreen: on the purchase page a plan is chosen and the main button pressed; the page's
// controller places the order at the devservice and hands the cashier link to the URL opener,
// which here (a test hook) gives it to Debian's headless Chromium; the browser loads the cashier
// page and its pay button is clicked. The page's polling must see the order paid, say so once,
// and reload the user record, so that the page and the frame's account card show the membership.
//
// The whole test (devservice, client, browser) runs in a network namespace of its own with only
// loopback up: the browser reaches for outside hosts whatever it is told.
#include "app/pages/purchase_controller.h"
#include "app/services/url_opener.h"
#include "app/shell/shell_state.h"
#include "tests/support/loopback_namespace.h"
#include "tests/support/view_rig.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using kes::PurchaseController;
using kes::test::ViewRig;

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
        ViewRig rig;
        QVERIFY(rig.ready());
        QVERIFY(rig.storeToken(QStringLiteral("free@kestrel.test")));
        QVERIFY(rig.load(QStringLiteral("/home")));
        QTRY_VERIFY_WITH_TIMEOUT(rig.shell() && rig.find(QStringLiteral("purchaseController")), kWait);
        auto* page = qobject_cast<PurchaseController*>(rig.find(QStringLiteral("purchaseController")));
        QTRY_COMPARE_WITH_TIMEOUT(rig.text("accountFirstLine"), QStringLiteral("fr**@kestrel.test"), kWait);
        const QString notMemberLine = rig.text("accountThirdLine");
        QVERIFY(!notMemberLine.contains(QStringLiteral("剩余")));

        QList<QString> toasts;
        QObject::connect(rig.shell()->toasts(), &kes::ToastQueue::currentChanged, page, [&] {
            const QString t = rig.shell()->toasts()->current();
            if (!t.isEmpty())
                toasts << t;
        });
        kes::UrlOpener::setHandler([&](const QUrl& url) { openInBrowser(url, rig.dev.caPath()); });
        rig.shell()->setProperty("tab", 2);
        rig.settle();
        QCOMPARE(rig.text("membershipTitle"), QStringLiteral("当前未开通会员"));
        QTRY_VERIFY_WITH_TIMEOUT(!page->loading(), kWait);
        QVERIFY(rig.click(QStringLiteral("plan_month")));
        QSignalSpy paid(page, &PurchaseController::paid);
        QSignalSpy gaveUp(page, &PurchaseController::gaveUp);
        QVERIFY(rig.click(QStringLiteral("payButton")));
        QTRY_VERIFY_WITH_TIMEOUT(rig.shown(QStringLiteral("waitingCard")), kWait);
        const QString trade = page->orderNumber();
        QCOMPARE(handedOver_, QStringList{rig.dev.origin() + "/pay/" + trade});

        QTRY_VERIFY_WITH_TIMEOUT(
            browser_.state() == QProcess::NotRunning || !paid.isEmpty() || !gaveUp.isEmpty(), kWait);
        if (browser_.state() != QProcess::NotRunning)
            QVERIFY(browser_.waitForFinished(kWait));
        const QString said = QString::fromUtf8(browser_.readAll());
        kes::UrlOpener::setHandler({});
        if (browser_.exitCode() == kBrowserExitNoBrowser)
            QSKIP(qPrintable("no browser can start here: " + said.trimmed()));
        QVERIFY2(browser_.exitCode() == 0, qPrintable(said));

        QTRY_VERIFY_WITH_TIMEOUT(!paid.isEmpty() || !gaveUp.isEmpty(), kWait);
        QCOMPARE(gaveUp.count(), 0);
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

        // What the person sees: the toast once, the main button back, the membership on the
        // page and in the frame's account card.
        QCOMPARE(toasts.count(QStringLiteral("支付成功，会员已开通")), 1);
        QVERIFY(!rig.shown(QStringLiteral("waitingCard")));
        QVERIFY(rig.shown(QStringLiteral("payButton")));
        QTRY_COMPARE_WITH_TIMEOUT(rig.text("membershipTitle"), QStringLiteral("当前：月卡"), kWait);
        QVERIFY(rig.text("membershipDetail").startsWith(QStringLiteral("有效期至 ")));
        QVERIFY(rig.text("membershipDetail").endsWith(QStringLiteral("（剩余 30 天）")));
        QVERIFY(rig.text("accountSecondLine").startsWith(QStringLiteral("有效期至 ")));
        QVERIFY(rig.text("accountThirdLine").startsWith(QStringLiteral("月卡 · 剩余 ")));
        QVERIFY(rig.shell()->active());
    }
};

int main(int argc, char** argv) {
    namespaceError = kes::test::enterLoopbackNamespace();
    QGuiApplication app(argc, argv);
    PurchaseBrowserTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "purchase_browser_test.moc"
