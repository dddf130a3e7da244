// The roads of a connect, each from the tap to the host's state.
#include "app/services/connection_guard.h"
#include "app/services/store.h"
#include "app/shell/shell_flows.h"
#include "tests/e2e/road_rig.h"
#include "tests/support/shell_toasts.h"

#include <QCoroTask>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace std::chrono_literals;
using kes::Store;
using kes::VpnState;
using kes::test::RoadRig;
using kes::test::toast::kFallbackUp;
using kes::test::toast::kNotVerified;
using kes::test::toast::kSwitching;
namespace shell = kes::shell;

namespace {
QString sha256Of(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash h(QCryptographicHash::Sha256);
    h.addData(&f);
    return QString::fromLatin1(h.result().toHex());
}
} // namespace

#define ROAD_READY(rig) QVERIFY2((rig).ready(), "the road could not be set up")

class ConnectRoadsTest : public QObject {
    Q_OBJECT

    // Whatever the road, a failed connect leaves nothing running and no system proxy of ours.
    static void expectCleanFailure(RoadRig& rig) {
        auto s = rig.core();
        QCOMPARE(s->vpnState, VpnState::disconnected);
        QVERIFY(!s->busy && !s->keepConnected && !s->viaProxy);
        QCOMPARE(rig.hostStatus(), QStringLiteral("disconnected"));
        QVERIFY(!rig.proxyProcessAlive());
        QVERIFY(!rig.systemProxyOurs());
    }

  private slots:
    void tunnelUpAndExitChanges() {
        RoadRig rig(this);
        ROAD_READY(rig);
        const QString before = rig.exitSeenDirectly();
        QCoro::waitFor(shell::connect(rig.core(), "hk-1"));
        auto s = rig.core();
        QCOMPARE(s->vpnState, VpnState::connected);
        QVERIFY(s->keepConnected && !s->viaProxy && !s->busy);
        QCOMPARE(s->baselineIp, before);
        QCOMPARE(rig.toasts, QStringList());
        QCOMPARE(Store::currentNode(), QStringLiteral("hk-1"));
        QCOMPARE(rig.hostStatus(), QStringLiteral("connected"));
        QCOMPARE(rig.exitSeenDirectly(), QStringLiteral("203.0.113.11"));
        QCOMPARE(rig.dialogOpened, 0); // the component was there already
    }

    // First use: the tunnel component comes from the service, behind the dialog, verified.
    void firstConnectDownloadsTheTunnelComponent() {
        RoadRig rig(this, {false});
        ROAD_READY(rig);
        QCoro::waitFor(shell::connect(rig.core(), "hk-1"));
        QCOMPARE(rig.core()->vpnState, VpnState::connected);
        QCOMPARE(rig.dialogOpened, 1);
        QVERIFY(!rig.shell->kernelProgress()->isOpen());
        QVERIFY(rig.progress.size() > 2);
        QCOMPARE(rig.progress.last(), 1.0);
        QVERIFY(std::is_sorted(rig.progress.begin(), rig.progress.end()));
        const QString file = rig.componentDir() + "/wireguard.exe";
        QCOMPARE(sha256Of(file), sha256Of(QStringLiteral(KES_COMPONENTS_DIR "/wireguard.exe")));
        QVERIFY(!QFile::exists(file + ".part"));
        QVERIFY(!QFile::exists(rig.componentDir() + "/sing-box.exe")); // only what was needed
    }

    // A program planted under the component's name in the user-writable folder never runs: the
    // connect downloads the real one first, and connects with the host's own copy of it.
    void plantedComponentIsReplacedBeforeItRuns() {
        RoadRig rig(this, {false});
        ROAD_READY(rig);
        QTemporaryDir outside;
        const QString marker = outside.filePath("ran");
        QDir().mkpath(rig.componentDir());
        const QString planted = rig.componentDir() + "/wireguard.exe";
        QFile script(planted);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QByteArray("#!/bin/sh\ntouch '") + marker.toUtf8() + "'\nexit 0\n");
        script.close();
        QFile::setPermissions(planted, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCoro::waitFor(shell::connect(rig.core(), "hk-1"));
        QCOMPARE(rig.core()->vpnState, VpnState::connected);
        QCOMPARE(rig.toasts, QStringList());
        QCOMPARE(rig.dialogOpened, 1); // downloaded again
        QCOMPARE(sha256Of(planted), sha256Of(QStringLiteral(KES_COMPONENTS_DIR "/wireguard.exe")));
        QVERIFY(!QFile::exists(marker));
        QCOMPARE(rig.exitSeenDirectly(), QStringLiteral("203.0.113.11"));
        QCOMPARE(sha256Of(rig.protectedDir() + "/wireguard.exe"),
                 sha256Of(QStringLiteral(KES_COMPONENTS_DIR "/wireguard.exe")));
    }

    void componentThatFailsVerification() {
        struct Case {
            const char* name;
            std::function<void(RoadRig&)> setup;
            QString toast;
        };
        const std::vector<Case> cases = {
            {"wrong digest", [](RoadRig&) { qputenv("KES_WIREGUARD_SHA256", QByteArray(64, '0')); },
             QStringLiteral("隧道组件校验失败，请重试")},
            {"cut off",
             [](RoadRig& r) {
                 r.dev.fault("/downloads/wireguard.exe", {{"mode", "cut_at"}, {"cut_at", 4000000}});
             },
             QStringLiteral("隧道组件准备失败：连接被中断")},
            {"not served",
             [](RoadRig& r) {
                 r.dev.fault("/downloads/wireguard.exe", {{"status", 503}});
             },
             QStringLiteral("隧道组件下载失败（HTTP 503），请稍后重试")},
        };
        for (const Case& c : cases) {
            RoadRig rig(this, {false});
            ROAD_READY(rig);
            Store::setNode(QStringLiteral("hk-2"));
            c.setup(rig);
            QCoro::waitFor(shell::connect(rig.core(), "hk-1"));
            QVERIFY2(rig.toasts == QStringList{c.toast},
                     qPrintable(QLatin1String(c.name) + ": " + rig.toasts.join(" | ")));
            expectCleanFailure(rig);
            QVERIFY2(QDir(rig.componentDir()).entryList(QDir::Files | QDir::Hidden).isEmpty(), c.name);
            QCOMPARE(Store::currentNode(), QStringLiteral("hk-2")); // untouched on this path
            QVERIFY(!rig.shell->kernelProgress()->isOpen());
        }
        // one byte short of the minimum, though the service declared exactly that length
        QTemporaryDir offered;
        QFile fake(QStringLiteral(KES_COMPONENTS_DIR "/wireguard.exe"));
        QFile shortCopy(offered.filePath("wireguard.exe"));
        QVERIFY(fake.open(QIODevice::ReadOnly) && shortCopy.open(QIODevice::WriteOnly));
        shortCopy.write(fake.read(7999999));
        shortCopy.close();
        RoadRig rig(this, {false, offered.path()});
        ROAD_READY(rig);
        QCoro::waitFor(shell::connect(rig.core(), "hk-1"));
        QCOMPARE(rig.toasts, QStringList{QStringLiteral("隧道组件下载不完整，请重试")});
        expectCleanFailure(rig);
        QVERIFY(QDir(rig.componentDir()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    // The tunnel runs but its exit does not move: the fake sing-box takes over, exiting from
    // 127.0.0.2, with the system proxy pointing at it.
    void exitUnchangedFallsBackToTheProxy() {
        RoadRig rig(this);
        ROAD_READY(rig);
        QCoro::waitFor(shell::connect(rig.core(), "same-1"));
        auto s = rig.core();
        QCOMPARE(s->vpnState, VpnState::connected);
        QVERIFY(s->viaProxy && s->keepConnected);
        QCOMPARE(rig.toasts, (QStringList{kSwitching, kFallbackUp}));
        QVERIFY(rig.proxyProcessAlive());
        QVERIFY(rig.systemProxyOurs() && rig.systemProxyEnabled());
        QCOMPARE(QCoro::waitFor(kes::probeExitIpViaProxy()), QStringLiteral("127.0.0.2"));
        QCOMPARE(Store::currentNode(), QStringLiteral("same-1"));
        // the guard now judges through the proxy
        QVERIFY(QCoro::waitFor(shell::tunnelWorks(s, s->baselineIp)));
    }

    void proxyOnlyLine() {
        RoadRig rig(this);
        ROAD_READY(rig);
        QCoro::waitFor(shell::connect(rig.core(), "tcp-1"));
        QCOMPARE(rig.core()->vpnState, VpnState::connected);
        QVERIFY(rig.core()->viaProxy);
        QCOMPARE(rig.toasts, QStringList{kFallbackUp});
        QCOMPARE(rig.hostStatus(), QStringLiteral("connected"));
        QVERIFY(rig.proxyProcessAlive() && rig.systemProxyOurs());
    }

    void failedConnectsRestoreTheLocalNetwork() {
        struct Case {
            const char* name;
            const char* node;
            std::function<void(RoadRig&)> setup;
            QStringList toasts;
        };
        const std::vector<Case> cases = {
            {"no fallback offered", "flat-1", [](RoadRig&) {}, {kNotVerified}},
            // the proxy forwards, but its exit equals the baseline for the whole check: the
            // proxy and the system proxy it was given are taken down again
            {"fallback exit unchanged", "still-1", [](RoadRig&) {}, {kSwitching, kNotVerified}},
            {"elevation declined",
             "flat-1",
             [](RoadRig&) { qputenv("KES_FAKE_UAC", "decline"); },
             {kNotVerified, QStringLiteral("已取消管理员授权，连接需要允许管理员权限")}},
            // the host answers after the library stopped waiting; the tunnel never ran
            {"connect later than its limit",
             "never-1",
             [](RoadRig& r) { r.host().delay("connect", 31s); },
             {kNotVerified, QStringLiteral("切换超时，请重新点击线路重试")}},
        };
        for (const Case& c : cases) {
            RoadRig rig(this);
            ROAD_READY(rig);
            Store::setNode(QStringLiteral("hk-2"));
            c.setup(rig);
            QCoro::waitFor(shell::connect(rig.core(), c.node));
            qunsetenv("KES_FAKE_UAC");
            QVERIFY2(rig.toasts == c.toasts,
                     qPrintable(QLatin1String(c.name) + ": " + rig.toasts.join(" | ")));
            expectCleanFailure(rig);
            QVERIFY2(!Store::currentNode(), c.name);
            QCOMPARE(rig.exitSeenDirectly(), QStringLiteral("127.0.0.1"));
        }
    }

    // The host's answer comes late but the tunnel did come up: it is accepted after all.
    void lateButWorkingTunnelIsAccepted() {
        RoadRig rig(this);
        ROAD_READY(rig);
        rig.host().delay("connect", 31s);
        QCoro::waitFor(shell::connect(rig.core(), "hk-1"));
        QCOMPARE(rig.core()->vpnState, VpnState::connected);
        QCOMPARE(rig.toasts, QStringList());
        QCOMPARE(rig.exitSeenDirectly(), QStringLiteral("203.0.113.11"));
    }

    void serviceRefuses() {
        RoadRig rig(this);
        ROAD_READY(rig);
        Store::setNode(QStringLiteral("hk-2"));
        QCoro::waitFor(shell::connect(rig.core(), "shut-1"));
        QCOMPARE(rig.toasts, QStringList{QStringLiteral("该线路维护中")});
        expectCleanFailure(rig);
        QCOMPARE(Store::currentNode(), QStringLiteral("hk-2"));
        QVERIFY(!QFile::exists(rig.componentDir() + "/kestrel.conf"));
    }

    // The exit check compares with the address seen without any tunnel or proxy of ours, however
    // the attempt starts: from a working line, the same line again, or a connection adopted
    // from an earlier run of the client.
    void exitCheckComparesWithTheUsersOwnAddress() {
        struct Case {
            const char* name;
            std::function<void(RoadRig&)> before;
            const char* node;
            QStringList toasts;
            bool viaProxy;
        };
        const auto connectHk = [](RoadRig& r) { QCoro::waitFor(shell::connect(r.core(), "hk-1")); };
        const std::vector<Case> cases = {
            // its tunnel carries nothing: the exit goes back to the user's own address
            {"to a line that carries nothing", connectHk, "same-1", {kSwitching, kFallbackUp}, true},
            {"the line already up", connectHk, "hk-1", {}, false},
            {"adopted after a restart",
             [&](RoadRig& r) {
                 connectHk(r);
                 r.restartFrame();
                 r.shell->start();
                 QTRY_VERIFY_WITH_TIMEOUT(
                     r.core()->vpnState == VpnState::connected && r.core()->keepConnected, 10000);
                 QCOMPARE(r.core()->baselineIp, std::nullopt);
             },
             "hk-1",
             {},
             false},
        };
        for (const Case& c : cases) {
            RoadRig rig(this);
            ROAD_READY(rig);
            const QString own = rig.exitSeenDirectly();
            c.before(rig);
            rig.toasts.clear();
            QCoro::waitFor(shell::connect(rig.core(), c.node));
            auto s = rig.core();
            QVERIFY2(rig.toasts == c.toasts,
                     qPrintable(QLatin1String(c.name) + ": " + rig.toasts.join(" | ")));
            QVERIFY2(s->vpnState == VpnState::connected && s->keepConnected, c.name);
            QVERIFY2(s->viaProxy == c.viaProxy && rig.proxyProcessAlive() == c.viaProxy, c.name);
            QVERIFY2(s->baselineIp == own, c.name);
            QCOMPARE(Store::currentNode(), QString::fromLatin1(c.node));
        }
    }

    // From one line to another: the old line is released at the service, the new exit is seen.
    void switchingLines() {
        RoadRig rig(this);
        ROAD_READY(rig);
        QCoro::waitFor(shell::connect(rig.core(), "hk-1"));
        rig.dev.reset();
        QCoro::waitFor(shell::connect(rig.core(), "us-1"));
        QCOMPARE(rig.core()->vpnState, VpnState::connected);
        QCOMPARE(rig.exitSeenDirectly(), QStringLiteral("203.0.113.21"));
        QCOMPARE(rig.core()->baselineIp, QStringLiteral("127.0.0.1")); // the user's own, kept
        QCOMPARE(rig.dev.requests("/api/nodes/hk-1/disconnect").size(), 1);
        // from a tunnel to a proxy-only line: the tunnel does not stay behind
        QCoro::waitFor(shell::connect(rig.core(), "tcp-1"));
        QVERIFY(rig.core()->viaProxy);
        QCOMPARE(rig.exitSeenDirectly(), QStringLiteral("127.0.0.1"));
        // from the fallback back to a tunnel: the proxy does not stay behind
        QCoro::waitFor(shell::connect(rig.core(), "hk-1"));
        QCOMPARE(rig.core()->vpnState, VpnState::connected);
        QVERIFY(!rig.core()->viaProxy && !rig.proxyProcessAlive() && !rig.systemProxyOurs());
    }
};

QTEST_GUILESS_MAIN(ConnectRoadsTest)
#include "connect_roads_test.moc"
