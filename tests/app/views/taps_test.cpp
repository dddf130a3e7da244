// What each tap of the frame does and what each text that follows a state says, through the real
// root, offscreen, against the devservice and the real host core. One table holds every tap that
// leads somewhere (object, layout, account, page shown first: the page, dialog or call that
// follows); the line taps and the texts that change with the connection's state follow it.
#include "app/services/clipboard.h"
#include "app/services/url_opener.h"
#include "app/shell/shell_state.h"
#include "tests/support/view_rig.h"

#include <QTest>

using kes::Page;
using kes::ShellState;
using kes::test::ViewRig;

namespace {
constexpr int kWait = 10000;
constexpr int kConnectWait = 30000;
const char* const kMember = "demo@kestrel.test";
const char* const kFree = "free@kestrel.test";
// The page items by tab.
const char* const kPageItems[] = {"homePage",   "linesPage",  "buyPage",
                                  "invitePage", "noticePage", "settingsPage"};
} // namespace

class TapsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ViewRig> rig_;
    QStringList copied_, opened_;

    // The frame of this account, tall enough that every page's last control is in view.
    bool openFrame(const QString& email, int width) {
        if (!rig_->storeToken(email) || !rig_->load(QString(), {width, 1300}))
            return false;
        return QTest::qWaitFor([&] { return rig_->shell() && rig_->shell()->lines()->rowCount() > 0; },
                               kWait);
    }
    ShellState* shell() const { return rig_->shell(); }
    void showPage(int tab) {
        shell()->setTab(Page(tab));
        rig_->settle(30);
    }

  private slots:
    void initTestCase() {
        kes::Clipboard::setHandler([this](const QString& t) { copied_ << t; });
        kes::UrlOpener::setHandler([this](const QUrl& u) { opened_ << u.toString(); });
    }
    void init() {
        copied_.clear();
        opened_.clear();
        rig_ = std::make_unique<ViewRig>();
        QVERIFY(rig_->ready());
    }
    void cleanup() { rig_.reset(); }

    // `follows` is "page N" (that page shown, alone), "popup NAME" (that dialog open), "copied"
    // (something on the clipboard), "opened URL-END" (the browser handed a URL ending so) or
    // "selected" (the tapped item selected).
    void taps_data() {
        QTest::addColumn<QString>("object");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("email");
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("follows");
        const int wide = 1280, narrow = 700;
        for (int i = 0; i < 6; ++i)
            QTest::addRow("side bar: nav%d", i) << QStringLiteral("nav%1").arg(i) << wide << kMember
                                                << (i == 3 ? 0 : 3) << QStringLiteral("page %1").arg(i);
        for (int i : {0, 1, 2, 3, 5})
            QTest::addRow("bottom bar: bottom%d", i) << QStringLiteral("bottom%1").arg(i) << narrow << kMember
                                                     << (i == 3 ? 0 : 3) << QStringLiteral("page %1").arg(i);
        QTest::newRow("side bar: account card") << "accountCard" << wide << kMember << 0 << "page 5";
        QTest::newRow("side bar: account card, free") << "accountCard" << wide << kFree << 1 << "page 5";
        QTest::newRow("header: back, wide") << "headerBack" << wide << kMember << 3 << "page 0";
        QTest::newRow("header: back, narrow") << "headerBack" << narrow << kMember << 5 << "page 0";
        QTest::newRow("home: all lines") << "allLinesButton" << wide << kMember << 0 << "page 1";
        QTest::newRow("home: join") << "joinButton" << wide << kFree << 0 << "page 2";
        QTest::newRow("home: a locked line") << "homeLine_hk-1" << wide << kFree << 0 << "page 2";
        QTest::newRow("lines: a locked line") << "line_us-1" << wide << kFree << 1 << "page 2";
        QTest::newRow("buy: a plan") << "plan_month" << wide << kFree << 2 << "selected";
        QTest::newRow("invite: copy the code") << "copyCodeButton" << wide << kMember << 3 << "copied";
        QTest::newRow("invite: copy the text") << "copyShareButton" << wide << kMember << 3 << "copied";
        QTest::newRow("settings: update") << "checkUpdateRow" << wide << kMember << 5 << "popup updateDialog";
        QTest::newRow("settings: devices") << "devicesRow" << wide << kMember << 5 << "popup devicesDialog";
        QTest::newRow("settings: support") << "supportRow" << wide << kMember << 5 << "copied";
        QTest::newRow("settings: website") << "websiteRow" << wide << kMember << 5 << "opened " + QString();
        QTest::newRow("settings: terms") << "termsRow" << wide << kMember << 5 << "opened /terms";
        QTest::newRow("settings: sign out")
            << "logoutButton" << wide << kMember << 5 << "popup signOutDialog";
    }
    void taps() {
        QFETCH(QString, object);
        QFETCH(int, width);
        QFETCH(QString, email);
        QFETCH(int, from);
        QFETCH(QString, follows);
        QVERIFY(openFrame(email, width));
        showPage(from);
        QVERIFY2(QTest::qWaitFor([&] { return rig_->shown(object); }, kWait), "not shown");
        QVERIFY(rig_->click(object));
        const QString kind = follows.section(QLatin1Char(' '), 0, 0);
        const QString what = follows.section(QLatin1Char(' '), 1);
        if (kind == QLatin1String("page")) {
            QTRY_COMPARE_WITH_TIMEOUT(int(shell()->tab()), what.toInt(), kWait);
            for (int i = 0; i < 6; ++i)
                QCOMPARE(rig_->shown(kPageItems[i]), i == what.toInt());
        } else if (kind == QLatin1String("popup")) {
            QTRY_VERIFY_WITH_TIMEOUT(rig_->find(what)->property("visible").toBool(), kWait);
            QCOMPARE(int(shell()->tab()), from);
        } else if (kind == QLatin1String("copied")) {
            QCOMPARE(copied_.size(), 1);
            QVERIFY(!copied_.first().isEmpty());
        } else if (kind == QLatin1String("opened")) {
            QCOMPARE(opened_, QStringList{rig_->dev.origin() + what});
        } else if (kind == QLatin1String("selected")) {
            QTRY_VERIFY_WITH_TIMEOUT(rig_->item(object)->property("selected").toBool(), kWait);
        } else {
            QFAIL("unknown outcome");
        }
    }

    // The automatic entry turns the automatic choice on and keeps it on; a line turns it off and
    // connects to that line; the current line's pill then leads to the lines page. The mode chip
    // says which choice holds.
    void lineTaps() {
        QVERIFY(openFrame(kMember, 1280));
        ShellState* s = shell();
        QVERIFY(s->autoMode());
        QCOMPARE(rig_->text("modeChipText"), QStringLiteral("极速模式"));
        QVERIFY(!rig_->shown("currentLinePill"));
        QVERIFY(QTest::qWaitFor([&] { return !s->pinging() && !s->busy(); }, kConnectWait));

        showPage(1);
        QVERIFY(rig_->item("autoLine")->property("selected").toBool());
        QVERIFY(rig_->click("line_hk-2"));
        QVERIFY(!s->autoMode());
        QTRY_COMPARE_WITH_TIMEOUT(s->currentId(), QStringLiteral("hk-2"), kConnectWait);
        QTRY_COMPARE_WITH_TIMEOUT(s->statusText(), QStringLiteral("已连接"), kConnectWait);
        QVERIFY(!rig_->item("autoLine")->property("selected").toBool());
        QVERIFY(rig_->item("line_hk-2")->property("selected").toBool());
        QCOMPARE(rig_->text("modeChipText"), QStringLiteral("安全模式"));

        QVERIFY(rig_->click("autoLine"));
        rig_->settle(100);
        QVERIFY(s->autoMode());
        QVERIFY(rig_->item("autoLine")->property("selected").toBool());
        QVERIFY(!rig_->item("line_hk-2")->property("selected").toBool());
        QCOMPARE(int(s->tab()), 1); // the entry changes the choice, not the page
        QCOMPARE(rig_->text("modeChipText"), QStringLiteral("极速模式"));

        // on the home page: another line, then the pill of the current one
        showPage(0);
        QVERIFY(rig_->click("homeLine_us-1"));
        QVERIFY(!s->autoMode());
        QTRY_COMPARE_WITH_TIMEOUT(s->currentId(), QStringLiteral("us-1"), kConnectWait);
        QTRY_COMPARE_WITH_TIMEOUT(s->statusText(), QStringLiteral("已连接"), kConnectWait);
        QVERIFY(rig_->shown("currentLinePill"));
        QCOMPARE(rig_->text("currentLineName"), rig_->item("homeLine_us-1")->property("name").toString());
        QVERIFY(!rig_->shown("noLineHint"));
        QVERIFY(rig_->click("currentLinePill"));
        QCOMPARE(int(s->tab()), 1);
    }

    // The connect button's and the status's texts through a connect and a disconnect, and the
    // re-measure button's call.
    void connectionTexts() {
        QVERIFY(openFrame(kMember, 1280));
        ShellState* s = shell();
        QVERIFY(QTest::qWaitFor([&] { return !s->pinging() && !s->busy(); }, kConnectWait));
        QCOMPARE(rig_->text("statusText"), QStringLiteral("未连接"));
        QCOMPARE(rig_->text("connectButtonText"), QStringLiteral("点击连接"));
        QVERIFY(rig_->click("connectButton"));
        QTRY_COMPARE_WITH_TIMEOUT(rig_->text("statusText"), QStringLiteral("已连接"), kConnectWait);
        QCOMPARE(rig_->text("connectButtonText"), QStringLiteral("点击断开"));
        QVERIFY(rig_->click("connectButton"));
        QTRY_COMPARE_WITH_TIMEOUT(rig_->text("statusText"), QStringLiteral("未连接"), kConnectWait);
        QCOMPARE(rig_->text("connectButtonText"), QStringLiteral("点击连接"));

        showPage(1);
        QVERIFY(!s->pinging());
        QVERIFY(rig_->click("remeasureButton"));
        QVERIFY(s->pinging());
    }
};

QTEST_MAIN(TapsTest)
#include "taps_test.moc"
