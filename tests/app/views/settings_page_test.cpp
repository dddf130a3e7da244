// The settings page, its devices dialog and the sign-out confirmation through the real root,
// offscreen, against the devservice and the real host core; the clipboard and the browser are
// the test's own seams.
#include "app/build_settings.h"
#include "app/pages/settings_controller.h"
#include "app/services/clipboard.h"
#include "app/services/preferences.h"
#include "app/services/log/app_log.h"
#include "app/services/store.h"
#include "app/services/url_opener.h"
#include "app/shell/shell_state.h"
#include "app/shell/toast_queue.h"
#include "tests/support/view_rig.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using kes::test::ViewRig;

namespace {
constexpr int kWait = 10000;
}

class SettingsPageTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ViewRig> rig_;
    QStringList toasts_, copied_, opened_;

    // The demo account's frame on its settings page.
    bool openSettings(QSize size = {1280, 720}) {
        if (!rig_->storeDemoToken() || !rig_->load(QString(), size))
            return false;
        if (!QTest::qWaitFor([&] { return rig_->shell() && rig_->shell()->user().present; }, kWait))
            return false;
        connect(rig_->shell()->toasts(), &kes::ToastQueue::queued, this,
                [this](const QString& t) { toasts_ << t; });
        rig_->shell()->setProperty("tab", 5);
        rig_->settle(50);
        return rig_->shown("settingsPage");
    }
    QStringList deviceTitles() const {
        QStringList titles;
        for (int i = 0; rig_->item(QStringLiteral("deviceRow%1").arg(i)); ++i)
            titles << rig_->text(QStringLiteral("deviceTitle%1").arg(i));
        return titles;
    }
    // The row of the first device that offers "下线", or -1.
    int firstOther() const {
        for (int i = 0; rig_->item(QStringLiteral("deviceRow%1").arg(i)); ++i)
            if (rig_->shown(QStringLiteral("signOutDevice%1").arg(i)))
                return i;
        return -1;
    }
    void tapOutside() {
        QTest::mouseClick(&rig_->window, Qt::LeftButton, {}, QPoint(5, 5));
        rig_->settle(20);
    }

  private slots:
    void initTestCase() {
        kes::Clipboard::setHandler([this](const QString& t) { copied_ << t; });
        kes::UrlOpener::setHandler([this](const QUrl& u) { opened_ << u.toString(); });
    }
    void init() {
        rig_ = std::make_unique<ViewRig>();
        QVERIFY(rig_->ready());
        toasts_.clear();
        copied_.clear();
        opened_.clear();
    }
    void cleanup() { rig_.reset(); }

    void accountAndRows() {
        QVERIFY(openSettings({700, 720}));
        QCOMPARE(rig_->text("settingsEmail"), QStringLiteral("demo@kestrel.test"));
        QVERIFY(rig_->text("settingsMembership").startsWith(QStringLiteral("年卡 · ")));
        QVERIFY(rig_->text("settingsMembership").endsWith(QStringLiteral(" 到期")));
        QVERIFY(rig_->item("settingsAvatar")->property("member").toBool());
        QCOMPARE(rig_->item("checkUpdateRow")->property("subtitle").toString(),
                 QStringLiteral("当前版本 v1.2.31"));
        QCOMPARE(rig_->item("websiteRow")->property("subtitle").toString(), QStringLiteral("127.0.0.1"));
        QCOMPARE(rig_->item("supportRow")->property("subtitle").toString(), kes::settings::supportEmail());
        QCOMPARE(rig_->item("termsRow")->property("subtitle").toString(), QString());
        QCOMPARE(rig_->text("settingsVersion"), QStringLiteral("红隼加速器 v1.2.31"));
    }

    // Support copies its address; the web site and the terms go to the browser.
    void supportAndLinks() {
        QVERIFY(openSettings());
        QVERIFY(rig_->click("supportRow"));
        QCOMPARE(copied_, QStringList{kes::settings::supportEmail()});
        QVERIFY(rig_->click("websiteRow"));
        QVERIFY(rig_->click("termsRow"));
        QCOMPARE(opened_, (QStringList{rig_->dev.origin(), rig_->dev.origin() + "/terms"}));
        QCOMPARE(toasts_, QStringList{"客服邮箱已复制"});
    }

    // The seeded device, a second sign-in and this one: "下线" on the others only; signing one out
    // removes its row; "关闭" and a tap outside both close, and reopening fetches afresh.
    void devicesDialog() {
        rig_->dev.login();
        QVERIFY(openSettings());
        QVERIFY(rig_->click("devicesRow"));
        QTRY_VERIFY_WITH_TIMEOUT(rig_->shown("deviceRow2"), kWait);
        rig_->settle(100);
        QCOMPARE(rig_->text("devicesDialogTitle"), QStringLiteral("登录设备"));
        QCOMPARE(deviceTitles().count(QStringLiteral("本机（当前设备）")), 1);
        QCOMPARE(deviceTitles().count(QStringLiteral("其他设备")), 2);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(rig_->shown(QStringLiteral("signOutDevice%1").arg(i)),
                     deviceTitles().at(i) == QStringLiteral("其他设备"));
        QVERIFY(!rig_->shown("noOtherDevices"));
        QVERIFY(rig_->shown("devicesNote"));

        QVERIFY(rig_->click(QStringLiteral("signOutDevice%1").arg(firstOther())));
        QTRY_COMPARE_WITH_TIMEOUT(deviceTitles().size(), 2, kWait);
        QCOMPARE(toasts_, QStringList{"已下线该设备"});
        QVERIFY(rig_->click("closeDevicesButton"));
        QVERIFY(!rig_->shown("devicesDialogTitle"));

        QVERIFY(rig_->click("devicesRow"));
        QTRY_VERIFY_WITH_TIMEOUT(rig_->shown("deviceRow1"), kWait);
        QCOMPARE(deviceTitles().size(), 2); // the one signed out stays gone at the service
        tapOutside();
        QVERIFY(!rig_->shown("devicesDialogTitle"));
        QObject* controller = rig_->find("settingsController");
        QVERIFY(!controller->property("devicesOpen").toBool());
    }

    // A device the service no longer knows cannot be signed out and stays listed; a list without
    // this device that loses its last row says "没有其他设备".
    void lastDeviceSignedOut() {
        QVERIFY(openSettings());
        const auto listOnly = [&](int id) {
            return rig_->dev.fault(
                "/api/devices",
                {{"body",
                  QStringLiteral(R"({"ok":true,"devices":[{"id":%1,"created_at":1772884800}]})").arg(id)},
                 {"content_type", "application/json"},
                 {"times", 1}});
        };
        QVERIFY(listOnly(555));
        QVERIFY(rig_->click("devicesRow"));
        QTRY_VERIFY_WITH_TIMEOUT(rig_->shown("signOutDevice0"), kWait);
        rig_->settle(100); // laid out and drawn, as a user would see it
        QVERIFY(rig_->click("signOutDevice0"));
        QTRY_COMPARE_WITH_TIMEOUT(toasts_, QStringList{"操作失败，请重试"}, kWait);
        QVERIFY(rig_->shown("deviceRow0"));
        QVERIFY(rig_->click("closeDevicesButton"));
        QVERIFY(!rig_->shown("devicesDialogTitle"));

        QVERIFY(listOnly(7)); // the demo account's seeded device
        QVERIFY(rig_->click("devicesRow"));
        QTRY_VERIFY_WITH_TIMEOUT(rig_->shown("devicesDialogTitle"), kWait);
        rig_->settle(100);
        QVERIFY(rig_->click("signOutDevice0"));
        QTRY_VERIFY_WITH_TIMEOUT(rig_->shown("noOtherDevices"), kWait);
        QCOMPARE(rig_->text("noOtherDevices"), QStringLiteral("没有其他设备"));
        QCOMPARE(toasts_, (QStringList{"操作失败，请重试", "已下线该设备"}));
    }

    void devicesCannotBeFetched() {
        QVERIFY(openSettings());
        // (a cut connection would be retried by the network stack)
        QVERIFY(rig_->dev.fault("/api/devices",
                                {{"status", 502}, {"body", "<html>bad gateway</html>"}, {"times", 1}}));
        QVERIFY(rig_->click("devicesRow"));
        QTRY_COMPARE_WITH_TIMEOUT(toasts_, QStringList{"获取设备列表失败，请检查网络"}, kWait);
        QVERIFY(!rig_->shown("devicesDialogTitle"));
    }

    // Only "退出" signs out; "取消" and a tap outside leave the frame as it was.
    void signOutConfirmation() {
        QVERIFY(openSettings());
        QVERIFY(rig_->click("logoutButton"));
        QVERIFY(rig_->shown("signOutDialogTitle"));
        QCOMPARE(rig_->text("signOutDialogTitle"), QStringLiteral("退出登录"));
        QCOMPARE(rig_->text("signOutQuestion"), QStringLiteral("退出后需要重新输入邮箱密码登录，确定继续？"));
        QVERIFY(rig_->click("signOutCancel"));
        QVERIFY(!rig_->shown("signOutDialogTitle"));
        QVERIFY(rig_->click("logoutButton"));
        tapOutside();
        QVERIFY(!rig_->shown("signOutDialogTitle"));
        rig_->settle(200);
        QCOMPARE(rig_->route(), QStringLiteral("/home"));
        QVERIFY(kes::Store::token());

        QVERIFY(rig_->click("logoutButton"));
        QVERIFY(rig_->click("signOutConfirm"));
        QTRY_COMPARE_WITH_TIMEOUT(rig_->route(), QStringLiteral("/login"), kWait);
        QVERIFY(!kes::Store::token());
    }

    // "检查更新" opens the frame's update dialog, one however often it is tapped, which a tap
    // outside does not close; the row's spinner stands while it is open.
    void updateCheck() {
        QVERIFY(rig_->dev.patchState({{"version", QJsonObject{{"version", "1.2.31"}}}}));
        QVERIFY(openSettings());
        QVERIFY(!rig_->shown("checkUpdateSpinner"));
        QSignalSpy requested(rig_->shell(), &kes::ShellState::updateDialogRequested);
        QVERIFY(rig_->click("checkUpdateRow"));
        QVERIFY(rig_->click("checkUpdateRow"));
        QCOMPARE(requested.count(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(rig_->text("updateDialogBody"), QStringLiteral("当前版本 v1.2.31，已是最新版本。"),
                                  kWait);
        QVERIFY(rig_->shown("checkUpdateSpinner"));
        tapOutside();
        QVERIFY(rig_->shown("updateDialogTitle"));
        rig_->settle(50);
        QVERIFY(rig_->click("updatePrimaryButton")); // "知道了"
        QTRY_VERIFY_WITH_TIMEOUT(!rig_->shown("checkUpdateSpinner"), kWait);
        QVERIFY(!rig_->shown("updateDialogTitle"));
        QVERIFY(rig_->click("checkUpdateRow")); // and again
        QCOMPARE(requested.count(), 2);
        QTRY_VERIFY_WITH_TIMEOUT(rig_->shown("updateDialogTitle"), kWait);
    }

    // The row after "检查更新" shows the preferences in the page's place under their own title,
    // every default marked; each pick is stored at once and marked; back leads to the settings,
    // and leaving the page for another closes them.
    void preferencesPage() {
        QVERIFY(openSettings());
        QVERIFY(rig_->item("preferencesRow")->y() > rig_->item("checkUpdateRow")->y());
        QVERIFY(rig_->item("preferencesRow")->y() < rig_->item("devicesRow")->y());
        QVERIFY(rig_->click("preferencesRow"));
        QTRY_VERIFY_WITH_TIMEOUT(rig_->shown("preferencesPage"), kWait);
        QVERIFY(!rig_->shown("devicesRow"));
        QCOMPARE(rig_->text("headerTitle"), QStringLiteral("偏好设置"));
        const auto checked = [&](const char* name) { return rig_->item(name)->property("checked").toBool(); };
        QVERIFY(checked("closeAction_quit") && !checked("closeAction_tray"));
        QVERIFY(!checked("autostartSwitch") && !checked("autoConnectSwitch"));
        QVERIFY(checked("appearance_light") && !checked("appearance_dark") && !checked("appearance_system"));

        const struct {
            const char* press;
            const char* name;
            const char* stored;
        } picks[] = {
            {"closeAction_tray", "close_action", "tray"},  {"autostartSwitch", "autostart", "on"},
            {"autoConnectSwitch", "auto_connect", "on"},   {"appearance_dark", "appearance", "dark"},
            {"appearance_system", "appearance", "system"}, {"autostartSwitch", "autostart", "off"},
            {"closeAction_quit", "close_action", "quit"},
        };
        for (const auto& pick : picks) {
            QVERIFY(rig_->click(pick.press));
            QCOMPARE(kes::Preferences::value(pick.name), std::optional<QString>(pick.stored));
        }
        QVERIFY(checked("closeAction_quit") && checked("autoConnectSwitch") && !checked("autostartSwitch"));
        QVERIFY(checked("appearance_system") && !checked("appearance_dark"));
        // a change from elsewhere (kesctl in this process) is shown too
        QVERIFY(kes::Preferences::setValue("appearance", "light"));
        rig_->settle(20);
        QVERIFY(checked("appearance_light"));

        QVERIFY(rig_->click("headerBack"));
        QVERIFY(!rig_->shown("preferencesPage"));
        QVERIFY(rig_->shown("devicesRow"));
        QCOMPARE(rig_->text("headerTitle"), QStringLiteral("设置"));
        QCOMPARE(rig_->shell()->property("tab").toInt(), 5);

        QVERIFY(rig_->click("preferencesRow"));
        QTRY_VERIFY_WITH_TIMEOUT(rig_->shown("preferencesPage"), kWait);
        rig_->shell()->setProperty("tab", 0);
        rig_->settle(20);
        rig_->shell()->setProperty("tab", 5);
        rig_->settle(20);
        QVERIFY(!rig_->shown("preferencesPage"));
        QCOMPARE(rig_->text("headerTitle"), QStringLiteral("设置"));
    }

    // "导出诊断信息" writes the zip where the user chose (under test, the folder KES_SAVE_DIR
    // names) and says where; the zip holds the library's log and the report.
    void exportDiagnostics() {
        QTemporaryDir out;
        QVERIFY(out.isValid());
        qputenv("KES_SAVE_DIR", out.path().toUtf8());
        kes::logs::start(out.filePath("logs"));
        QVERIFY(openSettings());
        QCOMPARE(rig_->item("diagnosticsRow")->property("title").toString(), QStringLiteral("导出诊断信息"));
        auto* controller = qobject_cast<kes::SettingsController*>(rig_->find("settingsController"));
        QVERIFY(controller);
        QSignalSpy written(controller, &kes::SettingsController::diagnosticsWritten);
        QVERIFY(rig_->click("diagnosticsRow"));
        QTRY_COMPARE_WITH_TIMEOUT(written.count(), 1, kWait);
        const QString file = written.at(0).at(0).toString();
        QVERIFY(written.at(0).at(1).toBool());
        QCOMPARE(QFileInfo(file).absolutePath(), QFileInfo(out.path()).absoluteFilePath());
        QVERIFY(QFileInfo(file).fileName().startsWith(QStringLiteral("kestrel-diagnostics-")));
        const QString said = QStringLiteral("诊断信息已导出到 ") + QDir::toNativeSeparators(file);
        QTRY_COMPARE_WITH_TIMEOUT(toasts_, QStringList{said}, kWait);
        if (!QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty()) {
            QProcess unzip;
            unzip.start(QStringLiteral("unzip"), {QStringLiteral("-Z1"), file});
            QVERIFY(unzip.waitForFinished(10000));
            const QString names = QString::fromUtf8(unzip.readAllStandardOutput());
            QVERIFY2(names.contains(QStringLiteral("library/kestrel-app.log")), qPrintable(names));
            QVERIFY(names.contains(QStringLiteral("diagnostics.json")));
        }
        kes::logs::stop();
        qunsetenv("KES_SAVE_DIR");
    }
};

QTEST_MAIN(SettingsPageTest)
#include "settings_page_test.moc"
