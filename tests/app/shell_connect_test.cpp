// The connect and disconnect flows against a scripted host and service.
#include "app/services/store.h"
#include "app/shell/shell_flows.h"
#include "tests/support/shell_rig.h"
#include "tests/support/shell_toasts.h"

#include <QCoroTask>
#include <QTest>
#include <mutex>

using namespace std::chrono_literals;
using kes::Store;
using kes::Value;
using kes::VpnState;
using kes::test::ScriptedReply;
using kes::test::ShellRig;
using kes::test::TinyResponse;
using kes::test::toast::kFallbackUp;
using kes::test::toast::kNotVerified;
using kes::test::toast::kSwitching;
namespace shell = kes::shell;

namespace {
using Actions = std::vector<std::string>;
} // namespace

class ShellConnectTest : public QObject {
    Q_OBJECT
  private slots:
    void tunnelUpAndExitChanged() {
        ShellRig rig(this);
        rig.signIn();
        QCoro::waitFor(shell::connect(rig.core(), "hk1"));
        auto s = rig.core();
        QCOMPARE(s->vpnState, VpnState::connected);
        QVERIFY(!s->busy && s->keepConnected && !s->viaProxy);
        QCOMPARE(s->baselineIp, rig.baseIp);
        QCOMPARE(Store::currentNode(), QStringLiteral("hk1"));
        QCOMPARE(rig.toasts, QStringList());
        QCOMPARE(rig.ensured, QList<bool>{false});
        QCOMPARE(rig.actions(), (Actions{"connect"}));
        QVERIFY(rig.host.calls()[1].args == kes::mapOf({{"conf", Value("[Interface]\n# hk1")}}));
    }

    // The tunnel runs but the exit does not move: the fallback proxy takes over.
    void exitUnchangedSwitchesToFallback() {
        ShellRig rig(this);
        rig.tunnelCarries = false;
        rig.connectReply(
            "hk1", {{"ok", true}, {"conf", "[Interface]"}, {"fallback", ShellRig::fallbackDescription()}});
        rig.signIn();
        QCoro::waitFor(shell::connect(rig.core(), "hk1"));
        auto s = rig.core();
        QCOMPARE(s->vpnState, VpnState::connected);
        QVERIFY(s->viaProxy && s->keepConnected);
        QCOMPARE(rig.toasts, (QStringList{kSwitching, kFallbackUp}));
        QCOMPARE(rig.actions(), (Actions{"connect", "connectProxy", "setProxy"}));
        QCOMPARE(rig.ensured, (QList<bool>{false, true}));
        QCOMPARE(Store::currentNode(), QStringLiteral("hk1"));
        // the guard now checks through the proxy
        QVERIFY(QCoro::waitFor(shell::tunnelWorks(s, s->baselineIp)));
    }

    void proxyOnlyNode() {
        ShellRig rig(this);
        rig.connectReply("hk1",
                         {{"ok", true}, {"mode", "singbox"}, {"fallback", ShellRig::fallbackDescription()}});
        rig.signIn();
        QCoro::waitFor(shell::connect(rig.core(), "hk1"));
        QCOMPARE(rig.core()->vpnState, VpnState::connected);
        QVERIFY(rig.core()->viaProxy);
        QCOMPARE(rig.toasts, QStringList{kFallbackUp});
        QCOMPARE(rig.ensured, QList<bool>{true});
        QCOMPARE(rig.actions(), (Actions{"connectProxy", "setProxy"}));
    }

    // A "singbox" mode without a fallback is an ordinary tunnel.
    void singboxModeWithoutFallbackIsWireGuard() {
        ShellRig rig(this);
        rig.connectReply("hk1", {{"ok", true}, {"mode", "singbox"}, {"conf", "[Interface]"}});
        rig.signIn();
        QCoro::waitFor(shell::connect(rig.core(), "hk1"));
        QCOMPARE(rig.core()->vpnState, VpnState::connected);
        QCOMPARE(rig.ensured, QList<bool>{false});
        QCOMPARE(rig.actions(), (Actions{"connect"}));
    }

    // Failures of the bring-up: the local network is restored before the user is told.
    void bringUpFailures() {
        struct Case {
            const char* name;
            std::function<void(ShellRig&)> setup;
            QStringList toasts;
            Actions actions;
        };
        const QJsonObject withFallback{
            {"ok", true}, {"conf", "[Interface]"}, {"fallback", ShellRig::fallbackDescription()}};
        const QJsonObject proxyOnly{
            {"ok", true}, {"mode", "singbox"}, {"fallback", ShellRig::fallbackDescription()}};
        const std::vector<Case> cases = {
            {"exit unchanged, no fallback",
             [](ShellRig& r) { r.tunnelCarries = false; },
             {kNotVerified},
             {"connect", "disconnect"}},
            // the start's own reason follows only when the start itself failed
            {"tunnel does not start, no fallback",
             [](ShellRig& r) { r.connectBringsUp = false; },
             {kNotVerified, QStringLiteral("隧道服务未能启动")},
             {"connect", "disconnect"}},
            {"elevation declined, no fallback",
             [](ShellRig& r) {
                 r.connectBringsUp = false;
                 r.connectAnswer =
                     ScriptedReply::error("uac_cancelled", "已取消管理员授权 [KES_CH_3_0_PROXY]");
             },
             {kNotVerified, QStringLiteral("已取消管理员授权，连接需要允许管理员权限")},
             {"connect", "disconnect"}},
            {"connect answer later than its limit",
             [](ShellRig& r) {
                 r.connectBringsUp = false;
                 r.connectAnswer = ScriptedReply::value(Value(true), 40s);
             },
             {kNotVerified, QStringLiteral("切换超时，请重新点击线路重试")},
             {"connect", "disconnect"}},
            {"fallback proxy port never opens",
             [&](ShellRig& r) {
                 r.tunnelCarries = false;
                 r.connectReply("hk1", withFallback);
                 qputenv("KES_LOCAL_PROXY_PORT", "1"); // nothing listens there
             },
             {kSwitching, kNotVerified},
             {"connect", "connectProxy", "disconnect", "disconnect"}},
            {"fallback exit unchanged",
             [&](ShellRig& r) {
                 r.tunnelCarries = false;
                 r.proxyCarries = false;
                 r.connectReply("hk1", withFallback);
             },
             {kSwitching, kNotVerified},
             {"connect", "connectProxy", "setProxy", "disconnect", "disconnect"}},
            {"fallback refused by the host",
             [&](ShellRig& r) {
                 r.tunnelCarries = false;
                 r.connectReply("hk1", withFallback);
                 r.host.onCall("connectProxy", [](const kes::MethodCall&) {
                     return ScriptedReply::error("no_fallback_kernel",
                                                 "备用隧道内核未就绪 [KES_CH_3_0_PROXY]");
                 });
             },
             {kSwitching, kNotVerified, QStringLiteral("备用隧道组件未就绪")},
             {"connect", "connectProxy", "disconnect"}},
            {"proxy-only, exit unchanged",
             [&](ShellRig& r) {
                 r.proxyCarries = false;
                 r.connectReply("hk1", proxyOnly);
             },
             {QStringLiteral("备用通道未启动，已恢复本地网络，请切换线路重试")},
             {"connectProxy", "setProxy", "disconnect", "disconnect"}},
        };
        for (const Case& c : cases) {
            ShellRig rig(this);
            Store::setNode(QStringLiteral("old"));
            c.setup(rig);
            rig.signIn();
            QCoro::waitFor(shell::connect(rig.core(), "hk1"));
            auto s = rig.core();
            QVERIFY2(s->vpnState == VpnState::disconnected, c.name);
            QVERIFY2(!s->busy && !s->keepConnected && !s->viaProxy, c.name);
            QVERIFY2(rig.toasts == c.toasts,
                     qPrintable(QLatin1String(c.name) + QLatin1String(": ") + rig.toasts.join(" | ")));
            QVERIFY2(rig.actions() == c.actions, c.name);
            QVERIFY2(!Store::currentNode(), c.name);
            QVERIFY2(!rig.proxyUp() && !rig.tunnelUp(), c.name);
            QCOMPARE(s->currentId, QStringLiteral("hk1")); // the next tap retries this line
            qputenv("KES_LOCAL_PROXY_PORT", QByteArray::number(rig.proxy.port()));
        }
    }

    // The host reports failure, but the tunnel is up after all.
    void lateTunnelStillCounts() {
        ShellRig rig(this);
        rig.connectAnswer = ScriptedReply::value(Value(false));
        rig.signIn();
        QCoro::waitFor(shell::connect(rig.core(), "hk1"));
        QCOMPARE(rig.core()->vpnState, VpnState::connected);
        QCOMPARE(rig.toasts, QStringList());
    }

    void serviceRefusesOrFails() {
        struct Case {
            TinyResponse response;
            QString toast;
        };
        const std::vector<Case> cases = {
            {{200, R"({"ok":false,"error":"会员已过期"})"}, QStringLiteral("会员已过期")},
            {{200, R"({"ok":false})"}, QStringLiteral("连接失败，请稍后重试")},
            {{200, R"({"ok":"true","conf":"x"})"}, QStringLiteral("连接失败，请稍后重试")},
            {{500, "<html>oops</html>"}, QStringLiteral("网络异常，请稍后重试")},
            {{200, R"({"ok":true})", 20s}, QStringLiteral("网络超时，请检查网络后重试")},
        };
        for (const Case& c : cases) {
            ShellRig rig(this);
            Store::setNode(QStringLiteral("old"));
            rig.service.on("/api/nodes/hk1/connect", c.response);
            rig.signIn();
            QCoro::waitFor(shell::connect(rig.core(), "hk1"));
            QCOMPARE(rig.core()->vpnState, VpnState::disconnected);
            QVERIFY(!rig.core()->busy && !rig.core()->keepConnected);
            QCOMPARE(rig.toasts, QStringList{c.toast});
            QCOMPARE(rig.actions(), Actions{});
            QCOMPARE(Store::currentNode(), QStringLiteral("old"));
        }
    }

    // A switch that fails before the new line is up takes the old connection down too: its line
    // was released at the service, and the state says disconnected.
    void failedSwitchLeavesNothingRunning() {
        struct Case {
            const char* name;
            bool refused;
            Actions actions;
        };
        const std::vector<Case> cases = {
            {"service refuses the new line", true, {"connect", "disconnect"}},
            {"component of the new line fails", false, {"connect", "disconnect"}},
        };
        for (const Case& c : cases) {
            ShellRig rig(this);
            rig.signIn();
            QCoro::waitFor(shell::connect(rig.core(), "hk1"));
            QVERIFY2(rig.tunnelUp(), c.name);
            if (c.refused)
                rig.service.on("/api/nodes/us1/connect",
                               TinyResponse{200, R"({"ok":false,"error":"线路维护中"})"});
            else
                rig.ensureFails = QStringLiteral("隧道组件校验失败，请重试");
            QCoro::waitFor(shell::connect(rig.core(), "us1"));
            QVERIFY2(rig.core()->vpnState == VpnState::disconnected && !rig.tunnelUp(), c.name);
            QVERIFY2(rig.actions() == c.actions, c.name);
            QCoro::waitFor(shell::syncVpnStatus(rig.core())); // the next tick agrees
            QVERIFY2(rig.core()->vpnState == VpnState::disconnected, c.name);
        }
    }

    void errorsOfTheAttempt() {
        // the component cannot be provided
        {
            ShellRig rig(this);
            Store::setNode(QStringLiteral("old"));
            rig.ensureFails = QStringLiteral("隧道组件校验失败，请重试");
            rig.signIn();
            QCoro::waitFor(shell::connect(rig.core(), "hk1"));
            QCOMPARE(rig.core()->vpnState, VpnState::disconnected);
            QCOMPARE(rig.toasts, QStringList{QStringLiteral("隧道组件校验失败，请重试")});
            QCOMPARE(rig.actions(), Actions{});
            QCOMPARE(Store::currentNode(), QStringLiteral("old"));
        }
        // no token: the request cannot be made
        {
            ShellRig rig(this);
            rig.signIn();
            Store::setToken(std::nullopt);
            QCoro::waitFor(shell::connect(rig.core(), "hk1"));
            QCOMPARE(rig.core()->vpnState, VpnState::disconnected);
            QCOMPARE(rig.toasts, QStringList{QStringLiteral("网络异常，请稍后再试")});
        }
        // the tunnel is up but failing and the fallback component cannot be provided: the
        // tunnel is taken down before the error is shown
        {
            ShellRig rig(this);
            rig.tunnelCarries = false;
            rig.ensureFallbackFails = QStringLiteral("备用通道组件下载超时，请检查网络后重试");
            rig.connectReply(
                "hk1",
                {{"ok", true}, {"conf", "[Interface]"}, {"fallback", ShellRig::fallbackDescription()}});
            rig.signIn();
            QCoro::waitFor(shell::connect(rig.core(), "hk1"));
            QCOMPARE(rig.core()->vpnState, VpnState::disconnected);
            QCOMPARE(rig.toasts,
                     (QStringList{kSwitching, QStringLiteral("备用通道组件下载超时，请检查网络后重试")}));
            QCOMPARE(rig.actions(), (Actions{"connect", "disconnect"}));
            QVERIFY(!rig.tunnelUp());
        }
        // an unusable fallback description
        {
            ShellRig rig(this);
            rig.tunnelCarries = false;
            rig.connectReply(
                "hk1", {{"ok", true}, {"conf", "[Interface]"}, {"fallback", QJsonObject{{"outbounds", 3}}}});
            rig.signIn();
            QCoro::waitFor(shell::connect(rig.core(), "hk1"));
            QCOMPARE(rig.toasts, (QStringList{kSwitching, QStringLiteral("网络异常，请稍后再试")}));
            QVERIFY(!rig.tunnelUp());
        }
    }

    // While a connect brings its line up, the store names that line or none. A client that ends
    // in the middle (its window closed: the host's call still completes) would otherwise adopt
    // the new tunnel under another line's name at its next start, and show it connected.
    void noOtherLineStoredWhileALineComesUp() {
        struct Case {
            const char* name;
            const char* before;   // the stored line
            bool connectedBefore; // its connection runs, else a stop left it stored
            const char* to;
            bool proxyOnly;
            std::optional<QString> storedAtBringUp;
        };
        const std::vector<Case> cases = {
            {"switching tunnels", "hk1", true, "us1", false, std::nullopt},
            {"switching to a proxy-only line", "hk1", true, "us1", true, std::nullopt},
            {"a line a stop left stored", "jp1", false, "us1", false, std::nullopt},
            {"the same line again", "hk1", true, "hk1", false, QStringLiteral("hk1")},
        };
        for (const Case& c : cases) {
            ShellRig rig(this);
            if (c.proxyOnly)
                rig.connectReply(
                    c.to, {{"ok", true}, {"mode", "singbox"}, {"fallback", ShellRig::fallbackDescription()}});
            rig.signIn();
            if (c.connectedBefore)
                QCoro::waitFor(shell::connect(rig.core(), c.before));
            else
                Store::setNode(QString::fromLatin1(c.before));
            QCOMPARE(Store::currentNode(), QString::fromLatin1(c.before));

            std::mutex mu;
            std::vector<std::optional<QString>> stored; // at each bring-up call, on the host's thread
            rig.host.onCall("connect", [&](const kes::MethodCall& call) {
                {
                    std::lock_guard lock(mu);
                    stored.push_back(Store::currentNode());
                }
                {
                    std::lock_guard lock(rig.confMu);
                    const Value* conf = call.args.find("conf");
                    rig.lastConf =
                        conf && conf->asText() ? QString::fromStdString(*conf->asText()) : QString();
                }
                rig.wgRunning = true;
                return ScriptedReply::value(Value(true));
            });
            rig.host.onCall("connectProxy", [&](const kes::MethodCall&) {
                {
                    std::lock_guard lock(mu);
                    stored.push_back(Store::currentNode());
                }
                rig.pxRunning = true;
                return ScriptedReply::value(Value(true));
            });
            QCoro::waitFor(shell::connect(rig.core(), c.to));
            QVERIFY2(rig.core()->vpnState == VpnState::connected, c.name);
            std::lock_guard lock(mu);
            QVERIFY2(stored == std::vector<std::optional<QString>>{c.storedAtBringUp}, c.name);
            QVERIFY2(Store::currentNode() == QString::fromLatin1(c.to), c.name); // recorded once up
        }
    }

    void releaseOfThePreviousLine() {
        ShellRig rig(this);
        rig.signIn();
        rig.core()->currentId = QStringLiteral("hk1");
        rig.service.clearRequests();
        QCoro::waitFor(shell::connect(rig.core(), "hk1"));
        QVERIFY(!rig.service.requests().contains("POST /api/nodes/hk1/disconnect"));

        rig.service.clearRequests();
        rig.service.on("/api/nodes/hk1/disconnect",
                       TinyResponse{500, "<html>"}); // its failure changes nothing
        QCoro::waitFor(shell::connect(rig.core(), "us1"));
        const QStringList r = rig.service.requests();
        QVERIFY(r.contains("POST /api/nodes/hk1/disconnect"));
        QVERIFY(r.contains("POST /api/nodes/us1/connect"));
        // sent together: both before the baseline probe
        QVERIFY(r.indexOf("GET /api/echo") > r.indexOf("POST /api/nodes/us1/connect"));
        QVERIFY(r.indexOf("GET /api/echo") > r.indexOf("POST /api/nodes/hk1/disconnect"));
        QCOMPARE(rig.core()->vpnState, VpnState::connected);
        QCOMPARE(Store::currentNode(), QStringLiteral("us1"));
    }

    // Leaving a fallback connection for a tunnel takes the old proxy down first.
    void switchFromFallbackToTunnel() {
        ShellRig rig(this);
        rig.connectReply("hk1",
                         {{"ok", true}, {"mode", "singbox"}, {"fallback", ShellRig::fallbackDescription()}});
        rig.signIn();
        QCoro::waitFor(shell::connect(rig.core(), "hk1"));
        QVERIFY(rig.core()->viaProxy);
        QCoro::waitFor(shell::connect(rig.core(), "us1"));
        QCOMPARE(rig.core()->vpnState, VpnState::connected);
        QVERIFY(!rig.core()->viaProxy && !rig.proxyUp());
        QCOMPARE(rig.actions(), (Actions{"connectProxy", "setProxy", "disconnect", "connect"}));
    }

    // And the other way: a proxy-only line after a tunnel takes the old tunnel down first, or it
    // would keep carrying everything but the browser through the line just released. That holds
    // too when the old line ran its tunnel beside the fallback.
    void switchFromTunnelToProxyOnly() {
        struct Case {
            const char* name;
            bool oldTunnelCarries;
            Actions actions;
        };
        const std::vector<Case> cases = {
            {"tunnel", true, {"connect", "disconnect", "connectProxy", "setProxy"}},
            {"tunnel beside the fallback",
             false,
             {"connect", "connectProxy", "setProxy", "disconnect", "connectProxy", "setProxy"}},
        };
        for (const Case& c : cases) {
            ShellRig rig(this);
            rig.tunnelCarries = c.oldTunnelCarries;
            rig.connectReply(
                "hk1",
                {{"ok", true}, {"conf", "[Interface]"}, {"fallback", ShellRig::fallbackDescription()}});
            rig.connectReply(
                "us1", {{"ok", true}, {"mode", "singbox"}, {"fallback", ShellRig::fallbackDescription()}});
            rig.signIn();
            QCoro::waitFor(shell::connect(rig.core(), "hk1"));
            QVERIFY2(rig.tunnelUp() && rig.core()->vpnState == VpnState::connected, c.name);
            rig.toasts.clear();
            QCoro::waitFor(shell::connect(rig.core(), "us1"));
            QVERIFY2(rig.core()->vpnState == VpnState::connected, c.name);
            QVERIFY2(rig.core()->viaProxy && rig.proxyUp() && !rig.tunnelUp(), c.name);
            QVERIFY2(rig.actions() == c.actions, c.name);
            QCOMPARE(rig.toasts, QStringList{kFallbackUp});
        }
    }

    // A connection adopted from an earlier run may be a fallback: a switch to a tunnel line takes
    // it down first rather than leave its proxies beside the new tunnel.
    void switchFromAnAdoptedConnection() {
        ShellRig rig(this);
        rig.pxRunning = true;
        Store::setNode(QStringLiteral("hk1"));
        rig.signIn();
        QCOMPARE(rig.core()->vpnState, VpnState::connected);
        QCoro::waitFor(shell::connect(rig.core(), "us1"));
        QCOMPARE(rig.core()->vpnState, VpnState::connected);
        QVERIFY(rig.tunnelUp() && !rig.proxyUp());
        QCOMPARE(rig.actions(), (Actions{"disconnect", "connect"}));
    }

    void withoutMembership() {
        ShellRig rig(this);
        rig.signIn();
        rig.core()->me = QJsonObject{{"ok", true}, {"active", "true"}};
        rig.core()->keepConnected = true;
        QCoro::waitFor(shell::connect(rig.core(), "hk1"));
        QCOMPARE(rig.core()->tab, kes::Page::Purchase);
        QVERIFY(!rig.core()->keepConnected);
        QCOMPARE(rig.actions(), Actions{});
    }

    // The frame goes away while the service is asked: nothing is shown, busy stays.
    void frameGoneDuringTheRequest() {
        ShellRig rig(this);
        rig.signIn();
        rig.service.on("/api/nodes/hk1/connect", TinyResponse{200, R"({"ok":false,"error":"x"})", 3s});
        auto s = rig.core();
        auto task = shell::connect(s, "hk1");
        QTRY_VERIFY(s->busy);
        rig.shell->stop();
        QCoro::waitFor(std::move(task));
        QCOMPARE(rig.toasts, QStringList());
        QVERIFY(s->busy);
        QCOMPARE(s->vpnState, VpnState::connecting);
    }

    void disconnectTries() {
        struct Case {
            const char* name;
            std::vector<ScriptedReply> disconnect;
            std::vector<ScriptedReply> status;
            VpnState end;
            QStringList toasts;
            int disconnectCalls;
        };
        const std::vector<Case> cases = {
            {"confirmed", {ScriptedReply::value(Value(true))}, {}, VpnState::disconnected, {}, 1},
            {"first try late, status says stopped",
             {ScriptedReply::value(Value(true), 20s)},
             {ScriptedReply::value(Value("disconnected"))},
             VpnState::disconnected,
             {},
             1},
            {"false, status says stopped",
             {ScriptedReply::value(Value(false))},
             {ScriptedReply::value(Value("disconnected"))},
             VpnState::disconnected,
             {},
             1},
            {"second try confirms",
             {ScriptedReply::value(Value(false)), ScriptedReply::value(Value(true))},
             {ScriptedReply::value(Value("connected"))},
             VpnState::disconnected,
             {},
             2},
            {"never confirmed",
             {ScriptedReply::value(Value(false))},
             {ScriptedReply::value(Value("connected"))},
             VpnState::connected,
             {QStringLiteral("停止未生效，请再点一次「断开」")},
             2},
            {"never confirmed, with the host's message",
             {ScriptedReply::error("x", "停止失败 [KES_CH_3_0_PROXY]")},
             {ScriptedReply::value(Value("connected"))},
             VpnState::connected,
             {QStringLiteral("停止失败 [KES_CH_3_0_PROXY]")},
             2},
            {"a failed status query confirms nothing",
             {ScriptedReply::value(Value(false))},
             {ScriptedReply::error("x")},
             VpnState::connected,
             {QStringLiteral("停止未生效，请再点一次「断开」")},
             2},
        };
        for (const Case& c : cases) {
            ShellRig rig(this);
            rig.signIn();
            QCoro::waitFor(shell::connect(rig.core(), "hk1"));
            QCOMPARE(rig.core()->vpnState, VpnState::connected);
            rig.host.clear();
            rig.host.on("disconnect", c.disconnect);
            if (!c.status.empty())
                rig.host.on("status", c.status);
            rig.service.clearRequests();
            QCoro::waitFor(shell::disconnect(rig.core()));
            auto s = rig.core();
            QVERIFY2(s->vpnState == c.end, c.name);
            QVERIFY2(!s->busy && !s->keepConnected, c.name);
            QVERIFY2(rig.toasts == c.toasts,
                     qPrintable(QLatin1String(c.name) + QLatin1String(": ") + rig.toasts.join(" | ")));
            QVERIFY2(rig.host.count("disconnect") == c.disconnectCalls, c.name);
            const bool stopped = c.end == VpnState::disconnected;
            QVERIFY2(Store::currentNode().has_value() != stopped, c.name);
            if (stopped)
                QTRY_VERIFY(rig.service.requests().contains("POST /api/nodes/hk1/disconnect"));
            QCOMPARE(s->currentId, QStringLiteral("hk1"));
        }
    }
};

QTEST_GUILESS_MAIN(ShellConnectTest)
#include "shell_connect_test.moc"
