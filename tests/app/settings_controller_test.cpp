#include "app/build_settings.h"
#include "app/pages/devices_model.h"
#include "app/pages/invite_controller.h"
#include "app/pages/settings_controller.h"
#include "app/services/clipboard.h"
#include "app/services/store.h"
#include "app/services/url_opener.h"
#include "app/shell/shell_state.h"
#include "app/shell/toast_queue.h"
#include "tests/support/dev_service.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using kes::DevicesModel;
using kes::SettingsController;
using kes::test::DevService;

namespace {
constexpr int kWait = 10000;

QJsonObject object(const char* json) {
    return QJsonDocument::fromJson(json).object();
}
qint64 localNoon(int y, int m, int d) {
    return QDateTime(QDate(y, m, d), QTime(12, 0)).toSecsSinceEpoch();
}
} // namespace

// The settings and invitation pages' controllers: account lines, the update dialog, the
// devices dialog against the devservice, and what goes to the clipboard and the browser.
class SettingsControllerTest : public QObject {
    Q_OBJECT
    QTemporaryDir home_;
    DevService svc_;
    std::unique_ptr<kes::ShellState> shell_;
    QStringList toasts_, copied_, opened_;

    void setMe(const std::optional<QJsonObject>& me) {
        shell_->core()->me = me;
        shell_->core()->redraw();
    }

  private slots:
    void initTestCase() {
        QVERIFY(home_.isValid());
        qputenv("XDG_CONFIG_HOME", home_.path().toUtf8());
        QVERIFY2(svc_.start(), qPrintable(svc_.lastError()));
        kes::Clipboard::setHandler([this](const QString& t) { copied_ << t; });
        kes::UrlOpener::setHandler([this](const QUrl& u) { opened_ << u.toString(); });
    }
    void init() {
        QVERIFY(svc_.reset(true));
        kes::Store::setToken(svc_.login());
        shell_ = std::make_unique<kes::ShellState>(kes::ShellHooks{}, nullptr);
        connect(shell_->toasts(), &kes::ToastQueue::queued, this, [this](const QString& t) { toasts_ << t; });
        toasts_.clear();
        copied_.clear();
        opened_.clear();
    }
    void cleanup() { shell_.reset(); }

    void accountLines_data() {
        QTest::addColumn<QJsonObject>("me"); // empty: no user record
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("member");
        QTest::addColumn<QString>("line");
        const qint64 expire = localNoon(2026, 12, 31);
        QTest::newRow("no record") << QJsonObject{} << "-" << false << "未开通会员";
        QTest::newRow("member") << QJsonObject{{"email", "a@b.c"}, {"active", true}, {"plan_name", "年卡"}, {"expire_at", expire}}
                                << "a@b.c" << true << "年卡 · 2026-12-31 到期";
        QTest::newRow("member without a plan name, no expiry")
            << QJsonObject{{"email", "a@b.c"}, {"active", true}, {"expire_at", 0}} << "a@b.c" << true << "会员 · - 到期";
        QTest::newRow("active as text") << QJsonObject{{"email", "a@b.c"}, {"active", "true"}} << "a@b.c" << false
                                        << "未开通会员";
    }
    void accountLines() {
        QFETCH(QJsonObject, me);
        QFETCH(QString, email);
        QFETCH(bool, member);
        QFETCH(QString, line);
        SettingsController page;
        page.setShell(shell_.get());
        QSignalSpy redraws(&page, &SettingsController::accountChanged);
        setMe(me.isEmpty() ? std::nullopt : std::optional(me));
        QCOMPARE(redraws.count() >= 1, !me.isEmpty()); // a record that did not change is no redraw
        QCOMPARE(page.email(), email);
        QCOMPARE(page.member(), member);
        QCOMPARE(page.membershipLine(), line);
        QCOMPARE(page.updateSubtitle(), QString("当前版本 v1.2.31"));
        QCOMPARE(page.versionText(), QString("红隼加速器 v1.2.31"));
        QCOMPARE(page.websiteHost(), QUrl(svc_.origin()).host());
    }

    void linksAndSupport() {
        SettingsController page;
        page.setShell(shell_.get());
        page.copySupportEmail();
        QCOMPARE(copied_, QStringList{kes::settings::supportEmail()});
        QCOMPARE(toasts_, QStringList{"客服邮箱已复制"});
        page.openWebsite();
        page.openTerms();
        QCOMPARE(opened_, (QStringList{svc_.origin(), svc_.origin() + "/terms"}));
    }

    // The frame is asked for its update dialog once, however often the row is tapped, until the
    // dialog has closed; and not at all once the frame is gone.
    void oneUpdateDialogAtATime() {
        SettingsController page;
        page.setShell(shell_.get());
        QSignalSpy requested(shell_.get(), &kes::ShellState::updateDialogRequested);
        page.checkUpdate();
        page.checkUpdate();
        QCOMPARE(requested.count(), 1);
        QVERIFY(page.checkingUpdate());
        shell_->openUpdateDialog(); // already open: nothing more
        QCOMPARE(requested.count(), 1);
        shell_->updateDialogClosed();
        QVERIFY(!page.checkingUpdate());
        page.checkUpdate();
        QCOMPARE(requested.count(), 2);
        shell_->updateDialogClosed();
        shell_->stop(); // the frame is gone: nothing opens
        page.checkUpdate();
        QCOMPARE(requested.count(), 2);
        QVERIFY(!page.checkingUpdate());
    }

    void devicesParse_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QList<bool>>("canSignOut");
        QTest::newRow("not a list") << QByteArray(R"({"devices":{"id":1}})") << QList<bool>{};
        QTest::newRow("absent") << QByteArray(R"({})") << QList<bool>{};
        QTest::newRow("non-objects skipped") << QByteArray(R"({"devices":[1,"x",null,{"id":2}]})") << QList<bool>{true};
        QTest::newRow("current and others")
            << QByteArray(R"({"devices":[{"id":1,"current":true},{"id":2},{"id":3,"current":"true"}]})")
            << QList<bool>{false, true, true};
        QTest::newRow("ids that are not whole numbers")
            << QByteArray(R"({"devices":[{"id":"2"},{"id":2.5},{},{"id":null},{"id":4}]})")
            << QList<bool>{false, false, false, false, true};
    }
    void devicesParse() {
        QFETCH(QByteArray, json);
        QFETCH(QList<bool>, canSignOut);
        QList<bool> got;
        for (const kes::Device& d : DevicesModel::parse(object(json).value("devices")))
            got << d.canSignOut();
        QCOMPARE(got, canSignOut);
    }

    void devicesRows() {
        DevicesModel model;
        model.reset(DevicesModel::parse(
            object(R"({"devices":[{"id":1,"current":true,"created_at":1772884800.7},{"id":2}]})").value("devices")));
        QCOMPARE(model.index(0).data(DevicesModel::TitleRole).toString(), QString("本机（当前设备）"));
        QCOMPARE(model.index(1).data(DevicesModel::TitleRole).toString(), QString("其他设备"));
        QCOMPARE(model.index(0).data(DevicesModel::SubtitleRole).toString(),
                 QDateTime::fromSecsSinceEpoch(1772884800).toString("yyyy-MM-dd"));
        QCOMPARE(model.index(1).data(DevicesModel::SubtitleRole).toString(), QString("-"));
        QVERIFY(!model.remove(1)); // the current device is never removed
        QVERIFY(model.remove(2));
        QCOMPARE(model.count(), 1);
    }

    // The demo account's seeded device, a second sign-in and this session. A device that is gone
    // at the service already cannot be signed out and stays listed; the other one goes.
    void signOutAnotherDevice() {
        QVERIFY(!svc_.login().isEmpty()); // another device of the account
        SettingsController page;
        page.setShell(shell_.get());
        page.showDevices();
        QTRY_VERIFY_WITH_TIMEOUT(page.devicesOpen(), kWait);
        DevicesModel* rows = page.devices();
        QCOMPARE(rows->count(), 3);
        QList<int> others;
        for (int r = 0; r < rows->count(); ++r)
            if (rows->index(r).data(DevicesModel::CanSignOutRole).toBool())
                others << r;
        QCOMPARE(others.size(), 2);
        const qint64 seeded = *rows->devices().at(others[0]).id;
        const QByteArray token = kes::Store::token()->toUtf8();
        const auto gone = svc_.call("POST", "/api/devices/revoke", "{\"id\":" + QByteArray::number(seeded) + "}",
                                    {{"Authorization", "Bearer " + token},
                                     {"Content-Type", "application/json"},
                                     {"X-Client-Capabilities", DevService::capabilities}});
        QCOMPARE(gone.json().value("ok").toBool(), true);

        page.signOutDevice(others[0]);
        QTRY_COMPARE_WITH_TIMEOUT(toasts_, QStringList{"操作失败，请重试"}, kWait);
        QCOMPARE(rows->count(), 3);

        page.signOutDevice(others[1]);
        QTRY_COMPARE_WITH_TIMEOUT(rows->count(), 2, kWait);
        QCOMPARE(toasts_, (QStringList{"操作失败，请重试", "已下线该设备"}));
        page.closeDevices();
        QVERIFY(!page.devicesOpen());
    }

    void devicesCannotBeFetched_data() {
        QTest::addColumn<QString>("cause");
        QTest::newRow("no token") << "token";
        QTest::newRow("html error page") << "html";
        QTest::newRow("refused") << "refused";
    }
    void devicesCannotBeFetched() {
        QFETCH(QString, cause);
        if (cause == "token")
            kes::Store::setToken(std::nullopt);
        else if (cause == "html")
            QVERIFY(svc_.fault("/api/devices", {{"status", 500}, {"body", "<html>oops</html>"}, {"content_type", "text/html"}}));
        else
            QVERIFY(svc_.fault("/api/devices", {{"body", R"({"ok":"true","devices":[]})"}, {"content_type", "application/json"}}));
        SettingsController page;
        page.setShell(shell_.get());
        page.showDevices();
        QTRY_COMPARE_WITH_TIMEOUT(toasts_, QStringList{"获取设备列表失败，请检查网络"}, kWait);
        QVERIFY(!page.devicesOpen());
    }

    void invitation_data() {
        QTest::addColumn<QJsonObject>("me");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("invited");
        QTest::addColumn<QString>("days");
        QTest::newRow("no record") << QJsonObject{} << "------" << "0" << "0";
        QTest::newRow("without code or count") << QJsonObject{{"email", "a@b.c"}} << "------" << "0" << "0";
        QTest::newRow("code and count") << QJsonObject{{"invite_code", "KX72PQ"}, {"invited_count", 3}} << "KX72PQ"
                                        << "3" << "21";
    }
    void invitation() {
        QFETCH(QJsonObject, me);
        QFETCH(QString, code);
        QFETCH(QString, invited);
        QFETCH(QString, days);
        kes::InviteController page;
        page.setShell(shell_.get());
        setMe(me.isEmpty() ? std::nullopt : std::optional(me));
        QCOMPARE(page.code(), code);
        QCOMPARE(page.invitedCount(), invited);
        QCOMPARE(page.daysEarned(), days);
        const QString share = "我在用红隼加速器，速度飞快！注册时填我的邀请码 " + code + "，你我都能白拿会员天数！下载：" +
                              kes::settings::serviceOrigin();
        QCOMPARE(page.shareText(), share);
        page.copyCode();
        page.copyShareText();
        QCOMPARE(copied_, (QStringList{code, share}));
        QCOMPARE(toasts_, (QStringList{"邀请码已复制", "邀请文案已复制，快去发给好友"}));
    }

    // A page follows the frame it is given, only that one: a former frame's account changes no
    // longer redraw it, and once its frame is gone it reads no record and shows no toast.
    void followsItsFrame() {
        kes::InviteController page;
        page.setShell(shell_.get());
        setMe(QJsonObject{{"invite_code", "FIRST1"}});
        auto second = std::make_unique<kes::ShellState>(kes::ShellHooks{}, nullptr);
        QStringList secondToasts;
        connect(second->toasts(), &kes::ToastQueue::queued, this, [&](const QString& t) { secondToasts << t; });
        page.setShell(second.get());
        QSignalSpy redraws(&page, &kes::InviteController::accountChanged);
        setMe(QJsonObject{{"invite_code", "OTHER2"}}); // the former frame
        QCOMPARE(redraws.count(), 0);
        QCOMPARE(page.code(), QString("------"));
        page.copyCode();
        QCOMPARE(secondToasts, QStringList{"邀请码已复制"});
        QVERIFY(toasts_.isEmpty());

        second.reset();
        QCOMPARE(page.shell(), nullptr);
        QCOMPARE(page.code(), QString("------"));
        page.copyCode(); // copied, but no frame to tell
        QCOMPARE(copied_.size(), 2);
        QCOMPARE(secondToasts.size(), 1);
    }
};

QTEST_GUILESS_MAIN(SettingsControllerTest)
#include "settings_controller_test.moc"
