// The invitation and notice pages through the real root, offscreen, against the devservice:
// the code, the figures and the two copies through the clipboard seam; the built-in notices.
#include "app/build_settings.h"
#include "app/services/clipboard.h"
#include "app/shell/shell_state.h"
#include "app/shell/toast_queue.h"
#include "tests/support/view_rig.h"

#include <QJsonArray>
#include <QTest>

using kes::test::ViewRig;

namespace {
constexpr int kWait = 10000;
}

class InvitePageTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ViewRig> rig_;
    QStringList toasts_, copied_;

    bool openPage(const QString& email, int tab, QSize size = {1280, 720}) {
        if (!rig_->storeToken(email) || !rig_->load(QString(), size))
            return false;
        if (!QTest::qWaitFor([&] { return rig_->shell() && rig_->shell()->user().present; }, kWait))
            return false;
        connect(rig_->shell()->toasts(), &kes::ToastQueue::queued, this,
                [this](const QString& t) { toasts_ << t; });
        rig_->shell()->setProperty("tab", tab);
        rig_->settle(50);
        return true;
    }

  private slots:
    void initTestCase() {
        kes::Clipboard::setHandler([this](const QString& t) { copied_ << t; });
    }
    void init() {
        rig_ = std::make_unique<ViewRig>();
        QVERIFY(rig_->ready());
        toasts_.clear();
        copied_.clear();
    }
    void cleanup() { rig_.reset(); }

    void invitation_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("invited");
        QTest::addColumn<QString>("days");
        QTest::newRow("three friends") << "demo@kestrel.test"
                                       << "KES8D2Q"
                                       << "3"
                                       << "21";
        QTest::newRow("none yet") << "free@kestrel.test"
                                  << "KESFREE"
                                  << "0"
                                  << "0";
    }
    void invitation() {
        QFETCH(QString, email);
        QFETCH(QString, code);
        QFETCH(QString, invited);
        QFETCH(QString, days);
        QVERIFY(openPage(email, 3));
        QVERIFY(rig_->shown("invitePage"));
        QCOMPARE(rig_->text("inviteCode"), code);
        QCOMPARE(rig_->text("invitedFigure"), invited);
        QCOMPARE(rig_->text("daysFigure"), days);
        QCOMPARE(rig_->text("limitFigure"), QStringLiteral("不限"));

        QVERIFY(rig_->click("copyCodeButton"));
        QVERIFY(rig_->click("copyShareButton"));
        const QString share = QStringLiteral("我在用红隼加速器，速度飞快！注册时填我的邀请码 ") + code +
                              QStringLiteral("，你我都能白拿会员天数！下载：") +
                              kes::settings::serviceOrigin();
        QCOMPARE(copied_, (QStringList{code, share}));
        QCOMPARE(toasts_, (QStringList{"邀请码已复制", "邀请文案已复制，快去发给好友"}));
    }

    // The figures follow the next reload of the user record.
    void redrawnOnRefresh() {
        QVERIFY(openPage(QStringLiteral("free@kestrel.test"), 3));
        QVERIFY(rig_->dev.patchState(
            {{"accounts", QJsonArray{QJsonObject{{"email", "free@kestrel.test"}, {"invited_count", 2}}}}}));
        rig_->shell()->refresh();
        QTRY_COMPARE_WITH_TIMEOUT(rig_->text("daysFigure"), QStringLiteral("14"), kWait);
        QCOMPARE(rig_->text("invitedFigure"), QStringLiteral("2"));
    }

    // Five cards in order, "NEW" on the first only, each date at the right end of its row.
    void notices() {
        QVERIFY(openPage(QStringLiteral("demo@kestrel.test"), 4, {700, 720}));
        QVERIFY(rig_->shown("noticePage"));
        const QStringList titles{"v1.2.18 版本更新", "v1.2.7 版本更新", "线路选择优化", "邀请奖励升级",
                                 "使用须知"};
        const QStringList dates{"2026-11-22", "2026-11-15", "2026-11-10", "2026-11-01", "2026-10-20"};
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(rig_->text(QStringLiteral("noticeTitle%1").arg(i)), titles[i]);
            QCOMPARE(rig_->text(QStringLiteral("noticeDate%1").arg(i)), dates[i]);
            QCOMPARE(rig_->shown(QStringLiteral("noticeNew%1").arg(i)), i == 0);
            QQuickItem* card = rig_->item(QStringLiteral("notice%1").arg(i));
            QQuickItem* date = rig_->item(QStringLiteral("noticeDate%1").arg(i));
            const qreal cardRight = card->mapToScene(QPointF(card->width(), 0)).x();
            const qreal dateRight = date->mapToScene(QPointF(date->width(), 0)).x();
            QCOMPARE(qRound(cardRight - dateRight), qRound(card->property("inset").toReal()));
        }
        QVERIFY(rig_->text("noticeBody3").startsWith(QStringLiteral("邀请好友注册，你得 7 天会员")));
    }
};

QTEST_MAIN(InvitePageTest)
#include "invite_page_test.moc"
