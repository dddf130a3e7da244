// Renders every screen of the client offscreen to PNG files, wide (1280x720) and narrow
// (700x720), with the Noto CJK fonts: the real root and controllers against the devservice and
// the real host core on the Linux stand-in, driven as a user would.
//   kes_shots [--out DIR] [--dark] [--list] [SCENE...]
// With --dark every scene is drawn again in the dark look, into DIR/dark.
#include "app/pages/purchase_controller.h"
#include "app/screens/update_dialog_controller.h"
#include "app/services/updates/dry_run_install_system.h"
#include "app/services/updates/updater.h"
#include "app/services/url_opener.h"
#include "app/shell/shell_state.h"
#include "app/theme/look.h"
#include "tests/support/view_rig.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QJsonArray>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <functional>
#include <vector>

using kes::test::ViewRig;

namespace {

const QSize kWide{1280, 720};
const QSize kNarrow{700, 720};

QString gOut;
int gFailures = 0;

void fail(const QString& scene, const QString& why) {
    std::fprintf(stderr, "kes_shots: %s: %s\n", qPrintable(scene), qPrintable(why));
    ++gFailures;
}

// Both widths of what is on screen now.
void shoot(ViewRig& rig, const QString& name) {
    for (const auto& [size, suffix] : {std::pair{kWide, "wide"}, std::pair{kNarrow, "narrow"}}) {
        rig.resize(size);
        const QString file = gOut + "/" + name + "-" + suffix + ".png";
        if (rig.grab(file))
            std::printf("%s\n", qPrintable(file));
        else
            fail(name, "cannot write " + file);
    }
    rig.resize(kWide);
}

template <typename F> bool waitFor(F done, int ms = 15000) {
    return QTest::qWaitFor(done, ms);
}

// The lines of the pictures: fast, slow, very slow, unreachable, never measured (no endpoint),
// and one hidden; throughput probes served by the devservice at set rates.
QJsonObject shotState() {
    auto node = [](const char* id, const char* name, const char* endpoint, const char* region,
                   const char* desc, const char* probe, const char* exitIp) {
        QJsonObject n{{"id", id}, {"name", name}, {"region", region}, {"desc", desc}, {"exit_ip", exitIp}};
        if (*endpoint)
            n["endpoint"] = endpoint;
        if (*probe)
            n["probe"] = probe;
        return n;
    };
    QJsonObject hidden = node("sg-1", "新加坡 01", "127.0.0.51", "新加坡", "维护中", "", "203.0.113.51");
    // its fake tunnel counts traffic, so the connected card has rates to show
    QJsonObject hk1 = node("hk-1", "香港 01", "127.0.0.11", "香港", "香港 CN2 直连，晚高峰稳定",
                           "/probe/262144?rate=6000000", "203.0.113.11");
    hk1["traffic"] = QJsonArray{2'621'440, 319'488};
    // a line through the TCP fallback alone: its card shows "TCP 备用通道" in place of the rates
    QJsonObject us1 = node("us-1", "美国 洛杉矶", "127.0.0.21", "美国", "美西 GIA 线路", "", "203.0.113.21");
    us1["mode"] = "singbox";
    us1["fallback"] = true;
    hidden["visible"] = false;
    return QJsonObject{
        {"nodes", QJsonArray{
                      hk1,
                      node("hk-2", "香港 02", "127.0.0.12", "", "香港 BGP 多线", "/probe/262144?rate=900000",
                           "203.0.113.12"),
                      us1,
                      node("jp-1", "日本 东京", "127.0.0.41", "日本", "东京 IIJ 线路", "", "203.0.113.41"),
                      node("de-1", "德国 法兰克福", "", "", "欧洲中转", "", "203.0.113.61"),
                      hidden,
                  }}};
}
const char* kShotPings = "127.0.0.11=38.4,127.0.0.12=126.7,127.0.0.21=188.2,127.0.0.41=-";

struct Scene {
    const char* name;
    std::function<void(ViewRig&, const QString&)> run;
};

void loginScenes(ViewRig& rig, const QString& name) {
    if (!rig.load(QStringLiteral("/login"))) {
        fail(name, "no login screen");
        return;
    }
    shoot(rig, "login-empty");
    rig.type("emailField", "demo@kestrel.test");
    rig.type("passwordField", "12345");
    rig.click("submitButton");
    shoot(rig, "login-error");
    rig.click("modeSwitch");
    rig.type("codeField", "123456");
    rig.click("sendCodeButton");
    if (!waitFor([&] {
            return !rig.item("sendCodeButton")->isEnabled() && rig.shown("codeField") &&
                   rig.find("loginController")->property("countdown").toInt() > 0;
        }))
        fail(name, "no countdown");
    shoot(rig, "login-register-countdown");
}

// The frame of an account, its lines loaded and measured.
bool openFrame(ViewRig& rig, const QString& name, const char* email = "demo@kestrel.test") {
    if (!rig.storeToken(QString::fromLatin1(email)) || !rig.load(QStringLiteral("/home"))) {
        fail(name, "no frame");
        return false;
    }
    const bool measured = waitFor(
        [&] {
            kes::ShellState* s = rig.shell();
            return s && s->lines()->rowCount() > 0 && !s->pinging() && !s->fastestNodeId().isEmpty();
        },
        30000);
    if (!measured)
        fail(name, "lines not measured");
    rig.settle(300);
    return measured;
}

void framePages(ViewRig& rig, const QString& name) {
    if (!openFrame(rig, name))
        return;
    const char* pages[] = {"home-disconnected", "lines", "buy", "invite", "notices", "settings"};
    for (int tab = 0; tab < 6; ++tab) {
        rig.shell()->setProperty("tab", tab);
        rig.settle(100);
        shoot(rig, QStringLiteral("frame-") + pages[tab]);
    }
}

void homeStates(ViewRig& rig, const QString& name) {
    if (!openFrame(rig, name))
        return;
    // hold the connect in its first step long enough for a picture
    rig.dev.fault(QStringLiteral("/api/nodes/*"), {{"delay_ms", 1500}, {"times", 1}});
    rig.click("connectButton");
    if (!waitFor([&] { return rig.shell()->busy(); }))
        fail(name, "no connect");
    shoot(rig, "home-connecting");
    if (!waitFor([&] { return rig.text("statusText") == QStringLiteral("已连接"); }, 60000))
        fail(name, "not connected: " + rig.text("statusText"));
    // the figures: two readings of the counters make a rate
    if (!waitFor([&] { return rig.shown("sessionDown") && !rig.text("sessionDown").startsWith("↓ 0 KB/s"); }))
        fail(name, "no session figures: " + rig.text("sessionDown"));
    rig.settle(300);
    shoot(rig, "home-connected");
    rig.click("connectButton");
    waitFor([&] { return rig.text("statusText") == QStringLiteral("未连接"); }, 30000);
    // through the fallback proxy: its time and exit, the channel in place of the rates
    rig.shell()->pick(QStringLiteral("us-1"));
    if (!waitFor([&] { return rig.shown("sessionChannel") && rig.shown("sessionExit"); }, 60000))
        fail(name, "no fallback figures: " + rig.text("statusText"));
    rig.settle(300);
    shoot(rig, "home-connected-fallback");
    rig.click("connectButton");
    waitFor([&] { return rig.text("statusText") == QStringLiteral("未连接"); }, 30000);
}

// A measurement under way, played through the controller as the measurement reports it: the
// lines whose echo is in show it, the others say "测速中…".
void measuringState(ViewRig& rig, const QString& name) {
    if (!openFrame(rig, name))
        return;
    kes::ShellState& shell = *rig.shell();
    QSet<QString> endpoints;
    QString first;
    for (int row = 0; row < shell.lines()->rowCount(); ++row) {
        const QString e = shell.lines()->index(row).data(kes::LineModel::EndpointRole).toString();
        endpoints << e;
        if (first.isEmpty() && !e.isEmpty())
            first = e;
    }
    shell.core()->pinging = true;
    shell.core()->echoesPending = endpoints;
    shell.publish();
    shell.echoAnswered(first, 41.3);
    rig.settle(200);
    shoot(rig, "home-measuring");
    shell.setProperty("tab", 1);
    rig.settle(200);
    shoot(rig, "lines-measuring");
    shell.core()->pinging = false;
    shell.core()->echoesPending.clear();
    shell.core()->echoesSoFar.clear();
    shell.publish();
}

void notMember(ViewRig& rig, const QString& name) {
    if (!openFrame(rig, name, "free@kestrel.test"))
        return;
    shoot(rig, "home-not-member");
    rig.shell()->setProperty("tab", 1);
    rig.settle(100);
    shoot(rig, "lines-not-member");
    rig.shell()->setProperty("tab", 3);
    rig.settle(100);
    shoot(rig, "invite-not-member");
    rig.shell()->setProperty("tab", 5);
    rig.settle(100);
    shoot(rig, "settings-not-member");
}

void kernelDialog(ViewRig& rig, const QString& name) {
    if (!openFrame(rig, name))
        return;
    // a slow first answer, then a slow body: the dialog's two looks
    rig.dev.fault(QStringLiteral("/downloads/wireguard.exe"), {{"delay_ms", 2500}, {"rate_bps", 2500000}});
    rig.click("connectButton");
    if (!waitFor([&] { return rig.shown("kernelProgressBar"); }, 20000)) {
        fail(name, "no dialog");
        return;
    }
    rig.settle(400);
    shoot(rig, "kernel-dialog-waiting");
    if (!waitFor(
            [&] {
                return rig.text("kernelProgressText").endsWith(QLatin1Char('%')) &&
                       rig.text("kernelProgressText") != QStringLiteral("0%");
            },
            20000))
        fail(name, "no progress");
    rig.settle(600);
    shoot(rig, "kernel-dialog-progress");
    waitFor([&] { return !rig.shell()->busy(); }, 60000);
}

// One picture at a width of its own (a phone-like window, where the plan grid has two columns).
void shootAt(ViewRig& rig, QSize size, const QString& name) {
    rig.resize(size);
    const QString file = gOut + "/" + name + ".png";
    if (rig.grab(file))
        std::printf("%s\n", qPrintable(file));
    else
        fail(name, "cannot write " + file);
    rig.resize(kWide);
}

// The purchase page of an account without membership: the plans still loading, loaded, another
// selected, waiting for payment (the cashier is not opened here), and paid.
void buyPage(ViewRig& rig, const QString& name) {
    kes::UrlOpener::setHandler([](const QUrl&) {});
    rig.dev.fault(QStringLiteral("/api/plans"), {{"delay_ms", 4000}, {"times", 1}});
    if (!rig.storeToken(QStringLiteral("free@kestrel.test")) || !rig.load(QStringLiteral("/home"))) {
        fail(name, "no frame");
        return;
    }
    rig.shell()->setProperty("tab", 2);
    auto* purchase = qobject_cast<kes::PurchaseController*>(rig.find(QStringLiteral("purchaseController")));
    if (!purchase) {
        fail(name, "no purchase page");
        return;
    }
    rig.settle(200);
    shoot(rig, "buy-loading");
    if (!waitFor([&] { return !purchase->loading(); }, 20000))
        fail(name, "plans not loaded");
    waitFor([&] { return !rig.shell()->pinging(); }, 30000);
    rig.settle(300);
    shoot(rig, "buy-loaded");
    shootAt(rig, {440, 720}, "buy-loaded-two-columns");
    rig.click("plan_month");
    rig.settle(200);
    shoot(rig, "buy-selected");
    rig.click("payButton");
    if (!waitFor([&] { return purchase->waiting(); }))
        fail(name, "no order");
    rig.settle(300);
    shoot(rig, "buy-waiting");
    shootAt(rig, {440, 720}, "buy-waiting-two-columns");
    rig.dev.pay(purchase->orderNumber());
    if (!waitFor([&] { return !purchase->waiting() && purchase->member(); }, 30000))
        fail(name, "not paid");
    rig.settle(300);
    shoot(rig, "buy-paid");
    // A cashier address that is not opened (an app's scheme): the address to copy, then waiting.
    rig.dev.fault(
        QStringLiteral("/api/subscribe"),
        {{"body",
          R"({"ok":true,"out_trade_no":"T-app","payurl":"alipays://platformapi/startapp?appId=20000067"})"},
         {"content_type", "application/json"},
         {"times", 1}});
    rig.click("payButton");
    if (!waitFor([&] { return purchase->choosing(); }))
        fail(name, "no cashier address");
    rig.settle(300);
    shoot(rig, "buy-cashier-not-opened");
    shootAt(rig, {440, 720}, "buy-cashier-not-opened-two-columns");
    rig.click("keepWaitingButton");
    rig.settle(300);
    shoot(rig, "buy-cashier-not-opened-waiting");
    purchase->cancel();
    kes::UrlOpener::setHandler({});
}

// The update dialog in each phase, opened from the settings page; installing is a dry run.
void updateDialog(ViewRig& rig, const QString& name) {
    QTemporaryDir downloads;
    qputenv("TMPDIR", downloads.path().toUtf8());
    kes::update::DryRunInstallSystem dryRun([](const QJsonObject&) {});
    kes::Updater::setInstallSystem(&dryRun);
    if (!openFrame(rig, name))
        return;
    rig.shell()->setProperty("tab", 5);
    using Phase = kes::UpdateDialogController::Phase;
    auto dialog = [&] {
        return qobject_cast<kes::UpdateDialogController*>(rig.find(QStringLiteral("updateDialogController")));
    };
    auto reach = [&](Phase phase, const char* picture) {
        if (!waitFor([&] { return dialog() && dialog()->phase() == phase; }, 30000)) {
            fail(name, QStringLiteral("no phase ") + QString::number(int(phase)));
            return false;
        }
        rig.settle(300);
        if (picture)
            shoot(rig, picture);
        return true;
    };
    auto closeDialog = [&] {
        if (dialog())
            dialog()->close();
        waitFor([&] { return !dialog(); });
    };
    const QString package = QStringLiteral("/updates/Kestrel-1.2.32-portable.zip");

    rig.dev.fault(QStringLiteral("/api/version"), {{"delay_ms", 2500}, {"times", 1}});
    rig.shell()->openUpdateDialog();
    if (!reach(Phase::Checking, "update-checking") || !reach(Phase::Ready, "update-ready"))
        return;
    rig.dev.fault(package, {{"rate_bps", 300000}});
    dialog()->primary(); // 立即更新
    if (!waitFor([&] { return dialog() && dialog()->fraction() > 0.35 && dialog()->speedText() != ""; },
                 30000))
        fail(name, "no progress");
    shoot(rig, "update-downloading");
    rig.dev.reset();
    if (!reach(Phase::Installing, "update-installing") || !reach(Phase::Launched, "update-launched"))
        return;
    closeDialog();

    QFile::remove(downloads.filePath(QStringLiteral("Kestrel-1.2.32.zip")));
    rig.dev.fault(package, {{"mode", "cut_at"}, {"cut_at", 700000}});
    rig.shell()->openUpdateDialog();
    if (reach(Phase::Ready, nullptr))
        dialog()->primary();
    reach(Phase::Failed, "update-failed");
    closeDialog();
    rig.dev.reset();

    rig.dev.patchState({{"version", QJsonObject{{"version", "1.2.31"}}}});
    rig.shell()->openUpdateDialog();
    reach(Phase::Latest, "update-latest");
    closeDialog();
    kes::Updater::setInstallSystem(nullptr);
}

// The settings page's dialogs: the devices (the demo account's seeded one, a second sign-in and
// this one; then a list the service sends empty) and the sign-out confirmation.
void settingsDialogs(ViewRig& rig, const QString& name) {
    if (!openFrame(rig, name))
        return;
    rig.dev.login(); // another device of the account
    rig.shell()->setProperty("tab", 5);
    rig.settle(100);
    rig.click("devicesRow");
    if (!waitFor([&] { return rig.shown("deviceRow2"); }))
        fail(name, "no devices dialog");
    rig.settle(300);
    shoot(rig, "settings-devices");
    rig.click("closeDevicesButton");
    rig.dev.fault(
        QStringLiteral("/api/devices"),
        {{"body", R"({"ok":true,"devices":[]})"}, {"content_type", "application/json"}, {"times", 1}});
    rig.click("devicesRow");
    if (!waitFor([&] { return rig.shown("noOtherDevices"); }))
        fail(name, "no empty devices dialog");
    rig.settle(300);
    shoot(rig, "settings-devices-empty");
    rig.click("closeDevicesButton");
    rig.settle(300);
    rig.click("logoutButton");
    if (!waitFor([&] { return rig.shown("signOutQuestion"); }))
        fail(name, "no sign-out confirmation");
    rig.settle(300);
    shoot(rig, "settings-sign-out");
    rig.click("signOutCancel");
    rig.settle(300);
    // the update dialog checking, the row's spinner behind it
    rig.dev.fault(QStringLiteral("/api/version"), {{"delay_ms", 2500}, {"times", 1}});
    rig.click("checkUpdateRow");
    if (!waitFor([&] { return rig.shown("checkUpdateSpinner") && rig.shown("updateDialogTitle"); }))
        fail(name, "no update check");
    rig.settle(300);
    shoot(rig, "settings-update-check");
}

// The preferences page as first opened (every default), then with every other choice.
void preferencesPage(ViewRig& rig, const QString& name) {
    if (!openFrame(rig, name))
        return;
    rig.shell()->setProperty("tab", 5);
    rig.settle(100);
    rig.click("preferencesRow");
    if (!waitFor([&] { return rig.shown("preferencesPage"); }))
        fail(name, "no preferences page");
    rig.settle(300);
    shoot(rig, "preferences-defaults");
    for (const char* item : {"closeAction_tray", "autostartSwitch", "autoConnectSwitch", "appearance_dark"})
        rig.click(item);
    rig.settle(300);
    shoot(rig, "preferences-tray-dark");
    rig.click("appearance_system");
    rig.click("autostartSwitch");
    rig.settle(300);
    shoot(rig, "preferences-system");
    for (const char* item : {"closeAction_quit", "autoConnectSwitch", "appearance_light"})
        rig.click(item);
    rig.settle(100);
}

const std::vector<Scene> kScenes{
    {"login", loginScenes},
    {"frame", framePages},
    {"home", homeStates},
    {"measuring", measuringState},
    {"not-member", notMember},
    {"kernel-dialog", kernelDialog},
    {"buy", buyPage},
    {"update-dialog", updateDialog},
    {"settings-dialogs", settingsDialogs},
    {"preferences", preferencesPage},
};

} // namespace

int main(int argc, char** argv) {
    // Offscreen unless told otherwise: under X with QSG_RHI_BACKEND=opengl the same scenes come
    // out of OpenGL, to be compared with the software scene graph's.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QGuiApplication::setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 10));
    QCommandLineParser args;
    args.addOption({"out", "where the pictures go (default: shots)", "dir", "shots"});
    args.addOption({"list", "the scenes, one a line"});
    args.addOption({"dark", "every scene again in the dark look, into <dir>/dark"});
    args.addPositionalArgument("scene", "scenes to render (default: all)");
    args.process(app);
    if (args.isSet("list")) {
        for (const Scene& s : kScenes)
            std::printf("%s\n", s.name);
        return 0;
    }
    const QStringList wanted = args.positionalArguments();
    qputenv("KES_SHOTS_PINGS", kShotPings);
    const auto shootAll = [&](const QString& out) {
        gOut = out;
        QDir().mkpath(gOut);
        for (const Scene& s : kScenes) {
            if (!wanted.isEmpty() && !wanted.contains(QLatin1String(s.name)))
                continue;
            kes::test::ViewRigOptions options;
            options.state = shotState();
            options.installComponents = QLatin1String(s.name) != QLatin1String("kernel-dialog");
            options.fakePingDir = QStringLiteral(KES_SHOTS_DIR);
            ViewRig rig(options);
            if (!rig.ready()) {
                fail(s.name, "no devservice");
                continue;
            }
            s.run(rig, s.name);
        }
    };
    shootAll(args.value("out"));
    if (args.isSet("dark")) {
        kes::Look::instance().setAppearance(QStringLiteral("dark"));
        shootAll(args.value("out") + QStringLiteral("/dark"));
    }
    return gFailures ? 1 : 0;
}
