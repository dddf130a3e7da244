// The shell controller over time: refresh and reconciliation, the status tick and its exit
// checks, self-healing, the user actions, measurements and toasts.
#include "app/services/store.h"
#include "app/services/vpn.h"
#include "app/shell/shell_flows.h"
#include "app/timing.h"
#include "channel/vpn_contract.h"
#include "tests/support/shell_rig.h"
#include "tests/support/shell_toasts.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;
using kes::Store;
using kes::Value;
using kes::VpnState;
using kes::test::ScriptedReply;
using kes::test::ShellRig;
using kes::test::TinyResponse;
using kes::test::toast::kBroken;
using kes::test::toast::kGaveUp;
using kes::test::toast::kLost;
namespace shell = kes::shell;

namespace {
QStringList connectRequests(const ShellRig& rig) {
    QStringList out;
    for (const QString& r : rig.service.requests())
        if (r.endsWith(QLatin1String("/connect")))
            out << r.section(QLatin1Char('/'), 3, 3);
    return out;
}
} // namespace

class ShellGuardTest : public QObject {
    Q_OBJECT
  private slots:
    void refreshAdoptsTheRememberedTunnel() {
        ShellRig rig(this);
        Store::setNode(QStringLiteral("hk1"));
        rig.wgRunning = true;
        QCoro::waitFor(shell::refresh(rig.core()));
        auto s = rig.core();
        QCOMPARE(s->vpnState, VpnState::connected);
        QVERIFY(s->keepConnected);
        QCOMPARE(s->currentId, QStringLiteral("hk1"));
        QCOMPARE(s->baselineIp, std::nullopt);
        QCOMPARE(s->nodes.size(), 3);
        QTRY_COMPARE(rig.measured, 1);
        QCOMPARE(rig.actions(), std::vector<std::string>{});

        // the tunnel is lost later: self-healing brings it back on the same line
        rig.killTunnel();
        QCoro::waitFor(shell::syncVpnStatus(s));
        QTRY_VERIFY(!s->healing && s->vpnState == VpnState::connected);
        QCOMPARE(rig.toasts, QStringList{kLost});
        QCOMPARE(connectRequests(rig), QStringList{"hk1"});
    }

    void refreshTakesDownAnUnknownTunnel() {
        ShellRig rig(this);
        rig.wgRunning = true;
        QCoro::waitFor(shell::refresh(rig.core()));
        QCOMPARE(rig.actions(), std::vector<std::string>{"disconnect"});
        QVERIFY(!rig.core()->keepConnected);
        QVERIFY(!rig.tunnelUp());
    }

    // A connect that runs while the frame's first refresh loads: the refresh neither takes its
    // line away nor takes its tunnel down for not being remembered yet.
    void refreshDuringAConnectLeavesItAlone() {
        ShellRig rig(this);
        rig.signIn();
        rig.connectAnswer = ScriptedReply::value(Value(true), 10s); // the host takes its time
        auto s = rig.core();
        auto connecting = shell::connect(s, "hk1");
        QTRY_VERIFY(rig.host.count("connect") == 1);
        QCoro::waitFor(shell::refresh(s));
        QCOMPARE(s->currentId, QStringLiteral("hk1"));
        QCoro::waitFor(std::move(connecting));
        QCOMPARE(s->vpnState, VpnState::connected);
        QVERIFY(rig.tunnelUp());
        QCOMPARE(rig.actions(), std::vector<std::string>{"connect"});
        QCOMPARE(s->currentId, QStringLiteral("hk1"));
        QCOMPARE(rig.toasts, QStringList());
    }

    void refreshWithoutUserOrLines() {
        ShellRig rig(this);
        QSignalSpy login(rig.shell.get(), &kes::ShellState::loginRequired);
        rig.service.on("/api/me", TinyResponse{200, R"({"ok":false,"error":"登录已过期"})"});
        QCoro::waitFor(shell::refresh(rig.core()));
        QCOMPARE(login.count(), 1);
        QVERIFY(Store::token().has_value()); // the token is not removed
        QCOMPARE(rig.host.calls().size(), size_t{0});

        ShellRig rig2(this);
        rig2.service.on("/api/nodes", TinyResponse{500, "<html>"});
        QCoro::waitFor(shell::refresh(rig2.core()));
        QVERIFY(rig2.core()->me.has_value());
        QVERIFY(rig2.core()->nodes.isEmpty());
        QCOMPARE(rig2.measured, 0);

        // refreshNodes keeps the old list when the new one is empty or fails
        rig2.setNodes({"hk1"});
        QCoro::waitFor(shell::refreshNodes(rig2.core()));
        QCOMPARE(rig2.core()->nodes.size(), 1);
        rig2.service.on("/api/nodes", TinyResponse{200, R"({"ok":true,"nodes":[]})"});
        QCoro::waitFor(shell::refreshNodes(rig2.core()));
        QCOMPARE(rig2.core()->nodes.size(), 1);
    }

    void tickFollowsTheHost() {
        ShellRig rig(this);
        rig.signIn();
        auto s = rig.core();
        // while a flow runs the tick does nothing
        s->busy = true;
        QCoro::waitFor(shell::syncVpnStatus(s));
        QCOMPARE(rig.host.count("status"), 1); // the one of the refresh
        s->busy = false;

        for (const char* text : {"connecting", "disconnecting", "connected", "weird"}) {
            rig.host.on("status", ScriptedReply::value(Value(text)));
            rig.host.onCall("status", nullptr);
            QCoro::waitFor(shell::syncVpnStatus(s));
        }
        QCOMPARE(s->vpnState, VpnState::disconnected);

        // a tunnel down without a line to heal: only the counters are reset
        s->keepConnected = true;
        s->currentId.reset();
        s->checkTicks = 3;
        s->viaProxy = true;
        QCoro::waitFor(shell::syncVpnStatus(s));
        QCOMPARE(s->checkTicks, 0);
        QVERIFY(!s->viaProxy && !s->healing);
        QCOMPARE(rig.toasts, QStringList());
    }

    // A status answer that was asked for before a connect began is not applied over it.
    void staleTickDoesNotOverrideAFlow() {
        ShellRig rig(this);
        rig.signIn();
        auto s = rig.core();
        rig.host.on("status", ScriptedReply::value(Value("disconnected"), 3s));
        rig.host.onCall("status", nullptr);
        auto tick = shell::syncVpnStatus(s);
        s->vpnState = VpnState::connecting;
        ++s->generation;
        QCoro::waitFor(std::move(tick));
        QCOMPARE(s->vpnState, VpnState::connecting);
    }

    void exitChecksEveryFifthTick() {
        ShellRig rig(this);
        rig.signIn();
        auto s = rig.core();
        QCoro::waitFor(shell::connect(s, "hk1"));
        QCOMPARE(s->vpnState, VpnState::connected);
        auto ticks = [&](int n) {
            for (int i = 0; i < n; ++i)
                QCoro::waitFor(shell::syncVpnStatus(s));
        };
        rig.service.clearRequests();
        ticks(4);
        QVERIFY(!rig.service.requests().contains("GET /api/echo"));
        ticks(1);
        QVERIFY(rig.service.requests().contains("GET /api/echo"));
        QCOMPARE(s->checkFailures, 0);

        // one failure, then a pass: the count starts again, and so do earlier failed reconnects
        rig.tunnelCarries = false;
        ticks(5);
        QCOMPARE(s->checkFailures, 1);
        rig.tunnelCarries = true;
        s->healAttempts = 2;
        ticks(5);
        QCOMPARE(s->checkFailures, 0);
        QCOMPARE(s->healAttempts, 0);

        // two in a row: self-healing with the broken-line reason
        rig.tunnelCarries = false;
        ticks(10);
        QTRY_VERIFY(!rig.toasts.isEmpty());
        QCOMPARE(rig.toasts.first(), kBroken);
        QTRY_VERIFY(!s->healing && !s->busy);

        // without keepConnected two failures disconnect instead
        ShellRig rig2(this);
        rig2.signIn();
        auto s2 = rig2.core();
        QCoro::waitFor(shell::connect(s2, "hk1"));
        s2->keepConnected = false;
        rig2.tunnelCarries = false;
        for (int i = 0; i < 10; ++i)
            QCoro::waitFor(shell::syncVpnStatus(s2));
        QCOMPARE(s2->vpnState, VpnState::disconnected);
        QCOMPARE(rig2.actions(), (std::vector<std::string>{"connect", "disconnect"}));
        QCOMPARE(rig2.toasts, QStringList());
    }

    // An exit check still waiting for its echoes when a connect begins or the frame stops: its
    // failing answer counts for nothing, neither as a failure nor as a reason to heal.
    void exitCheckOvertaken_data() {
        QTest::addColumn<bool>("frameStops");
        QTest::newRow("a connect begins") << false;
        QTest::newRow("the frame stops") << true;
    }
    void exitCheckOvertaken() {
        QFETCH(bool, frameStops);
        ShellRig rig(this);
        rig.signIn();
        auto s = rig.core();
        QCoro::waitFor(shell::connect(s, "hk1"));
        QCOMPARE(s->vpnState, VpnState::connected);
        QSignalSpy events(rig.shell.get(), &kes::ShellState::flowEvent);
        // a second failure in a row would heal; the echoes answer late, from the old address
        s->checkFailures = 1;
        s->checkTicks = kes::timing::kExitCheckEveryTicks - 1;
        std::optional<QCoro::Task<>> connecting;
        rig.connectAnswer = ScriptedReply::value(Value(true), 10s); // the host takes its time
        // the moment the check asks the service's echo, the frame stops or a connect begins
        rig.service.on("/api/echo", [&] {
            if (frameStops)
                s->alive = false;
            else if (!connecting)
                connecting.emplace(shell::connect(s, "us1"));
            return TinyResponse{200, rig.baseIp.toUtf8(), 1s};
        });
        rig.service.on("/ip", TinyResponse{200, kes::test::json({{"ip", rig.baseIp}}), 1s});
        auto tick = shell::syncVpnStatus(s);
        QCoro::waitFor(std::move(tick));
        QVERIFY(frameStops ? !s->shown() : s->busy); // the check ended with the flow still running
        QCOMPARE(s->checkFailures, 1);
        QVERIFY(!s->healing);
        QCOMPARE(rig.toasts, QStringList());
        for (const QList<QVariant>& e : events)
            QVERIFY2(e.value(0).toString() != QLatin1String("exit_check"), "the overtaken check was counted");
        if (connecting)
            QCoro::waitFor(std::move(*connecting));
        QCOMPARE(connectRequests(rig), frameStops ? QStringList{"hk1"} : (QStringList{"hk1", "us1"}));
    }

    // A connection that dies and cannot come back: same line, then the best other line, then
    // the client gives up and restores the local network. Driven by the real status timer.
    void healingGivesUpAfterThreeAttempts() {
        ShellRig rig(this);
        rig.choose = [](const std::optional<QString>& exclude) -> std::optional<QString> {
            return exclude == QStringLiteral("hk1") ? QStringLiteral("us1") : QStringLiteral("hk1");
        };
        rig.signIn();
        auto s = rig.core();
        QCoro::waitFor(shell::connect(s, "hk1"));
        QCOMPARE(s->vpnState, VpnState::connected);
        rig.service.clearRequests();

        rig.connectBringsUp = false;
        rig.killTunnel();
        rig.shell->start();
        QTRY_VERIFY_WITH_TIMEOUT(rig.toasts.contains(kGaveUp), 20000);
        QTRY_VERIFY(!s->busy && !s->healing);
        QCOMPARE(connectRequests(rig), (QStringList{"hk1", "us1", "hk1"}));
        QCOMPARE(rig.toasts.count(kLost), 3);
        QCOMPARE(rig.toasts.last(), kGaveUp);
        QCOMPARE(s->vpnState, VpnState::disconnected);
        QVERIFY(!s->keepConnected);
        QCOMPARE(s->healAttempts, 0);
        QVERIFY(!Store::currentNode());
        // and no more attempts after giving up, for as many ticks as an exit check takes to come round
        const int before = connectRequests(rig).size();
        for (int i = 0; i < kes::timing::kExitCheckEveryTicks; ++i)
            QCoro::waitFor(shell::syncVpnStatus(s));
        QTRY_VERIFY(!s->busy && !s->healing);
        QCOMPARE(connectRequests(rig).size(), before);
    }

    // A heal and a connect never interleave: each refuses to start while the other runs.
    void healAndConnectExcludeEachOther() {
        ShellRig rig(this);
        rig.signIn();
        auto s = rig.core();
        QCoro::waitFor(shell::connect(s, "hk1"));
        rig.service.clearRequests();

        // a heal while a connect runs does nothing
        s->busy = true;
        QCoro::waitFor(shell::heal(s, QStringLiteral("线路中断")));
        QCOMPARE(rig.toasts, QStringList());
        s->busy = false;

        // user actions while a heal runs do nothing; the heal goes on to its own line
        rig.killTunnel();
        QList<bool> healingShown; // what a view reads at each redraw
        connect(rig.shell.get(), &kes::ShellState::connectionChanged, this,
                [&] { healingShown << rig.shell->healing(); });
        auto healing = shell::heal(s, QStringLiteral("隧道已断开"));
        QVERIFY(s->healing);
        QCoro::waitFor(shell::connect(s, "us1"));
        QCoro::waitFor(shell::pick(s, "jp1"));
        QCoro::waitFor(shell::toggleConnect(s));
        QCoro::waitFor(shell::disconnect(s));
        QCoro::waitFor(std::move(healing));
        QCOMPARE(connectRequests(rig), QStringList{"hk1"});
        QCOMPARE(s->vpnState, VpnState::connected);
        QVERIFY(s->keepConnected && !s->healing);
        QCOMPARE(rig.toasts, QStringList{kLost});
        // the view saw the heal begin and end
        QVERIFY(healingShown.contains(true));
        QCOMPARE(healingShown.last(), false);
    }

    void healWithoutALineDisconnects() {
        ShellRig rig(this);
        rig.signIn();
        auto s = rig.core();
        QCoro::waitFor(shell::connect(s, "hk1"));
        s->currentId.reset();
        QCoro::waitFor(shell::heal(s, QStringLiteral("线路中断")));
        QCOMPARE(s->vpnState, VpnState::disconnected);
        QVERIFY(!s->keepConnected);
        QCOMPARE(rig.toasts, QStringList());
    }

    void reviveOnResume() {
        ShellRig rig(this);
        rig.signIn();
        auto s = rig.core();
        QCoro::waitFor(shell::connect(s, "hk1"));
        rig.tunnelCarries = false;
        rig.connectBringsUp = true;
        QCoro::waitFor(shell::reviveIfDead(s));
        QVERIFY(!rig.toasts.isEmpty());
        QCOMPARE(rig.toasts.first(), kBroken);

        // a failed status query does nothing
        ShellRig rig2(this);
        rig2.signIn();
        auto s2 = rig2.core();
        QCoro::waitFor(shell::connect(s2, "hk1"));
        rig2.host.onCall("status", nullptr);
        rig2.host.on("status", ScriptedReply::error("x"));
        QCoro::waitFor(shell::reviveIfDead(s2));
        QCOMPARE(rig2.toasts, QStringList());
        // through the ShellState: only while the connection is to be kept and no flow runs
        rig2.host.on("status", ScriptedReply::value(Value("disconnected")));
        s2->keepConnected = false;
        const int asked = rig2.host.count("status");
        rig2.shell->applicationResumed();
        // the host answers in order: once a query of our own is back, a check started above
        // would have asked before it
        QCoro::waitFor(kes::Vpn::queryStatus());
        QCOMPARE(rig2.host.count("status"), asked + 1);
        QCOMPARE(rig2.toasts, QStringList());
        s2->keepConnected = true;
        rig2.shell->applicationResumed();
        QTRY_COMPARE(rig2.toasts.value(0), kLost);
    }

    // The host's word that the machine woke or its network changed runs the check on resume at
    // once, while the connection is to be kept: a broken tunnel heals without waiting for a tick,
    // a sound one is left alone.
    void systemChangeChecksAtOnce() {
        ShellRig rig(this);
        rig.signIn();
        auto s = rig.core();
        QCoro::waitFor(shell::connect(s, "hk1"));
        QSignalSpy events(rig.shell.get(), &kes::ShellState::flowEvent);
        const auto tell = [&](kes::vpn::SystemChange c) {
            rig.host.messenger().send(std::string(kes::vpn::kEventChannel), kes::vpn::encodeSystemChanged(c),
                                      nullptr);
        };
        // sound: asked, checked, nothing else
        rig.service.clearRequests();
        const int asked = rig.host.count("status");
        tell(kes::vpn::SystemChange::NetworkChanged);
        QTRY_COMPARE(rig.host.count("status"), asked + 1);
        QTRY_VERIFY(rig.service.requests().contains(QStringLiteral("GET /generate_204")));
        QCOMPARE(events.value(0).value(0).toString(), QStringLiteral("system_changed"));
        QCOMPARE(events.value(0).value(1).toJsonObject().value("reason").toString(),
                 QStringLiteral("networkChanged"));
        QCOMPARE(rig.toasts, QStringList());
        QCOMPARE(connectRequests(rig), QStringList());

        // not to be kept: not even asked
        s->keepConnected = false;
        const int before = rig.host.count("status");
        tell(kes::vpn::SystemChange::Resumed);
        QCoro::waitFor(kes::Vpn::queryStatus()); // answered in order, after any check's query
        QCOMPARE(rig.host.count("status"), before + 1);
        s->keepConnected = true;

        // broken after a wake: healed at once, on the same line
        rig.tunnelCarries = false;
        tell(kes::vpn::SystemChange::Resumed);
        QTRY_COMPARE(rig.toasts.value(0), kBroken);
        rig.tunnelCarries = true;
        QTRY_VERIFY(!s->healing && s->vpnState == VpnState::connected);
        QCOMPARE(connectRequests(rig), QStringList{"hk1"});
    }

    void pickAndToggle() {
        ShellRig rig(this);
        rig.signIn();
        auto s = rig.core();
        // without membership: the purchase page
        s->me = QJsonObject{{"ok", true}, {"active", false}};
        QCoro::waitFor(shell::pick(s, "hk1"));
        QCOMPARE(s->tab, kes::Page::Purchase);
        QCOMPARE(rig.actions(), std::vector<std::string>{});
        s->me = QJsonObject{{"ok", true}, {"active", true}};

        QCoro::waitFor(shell::pick(s, "hk1"));
        QVERIFY(!s->autoMode);
        QCOMPARE(s->vpnState, VpnState::connected);
        // picking the connected line again does nothing, but automatic choice is off anyway
        s->autoMode = true;
        rig.service.clearRequests();
        QCoro::waitFor(shell::pick(s, "hk1"));
        QVERIFY(!s->autoMode);
        QCOMPARE(connectRequests(rig), QStringList());

        // one tap while connected disconnects
        QCoro::waitFor(shell::toggleConnect(s));
        QCOMPARE(s->vpnState, VpnState::disconnected);
        // manual mode reconnects the current line
        QCoro::waitFor(shell::toggleConnect(s));
        QCOMPARE(connectRequests(rig), QStringList{"hk1"});
        QCoro::waitFor(shell::toggleConnect(s));

        // automatic mode measures first when nothing was measured, then takes the choice
        s->autoMode = true;
        s->probes.clear();
        rig.choose = [](const std::optional<QString>&) { return QStringLiteral("jp1"); };
        const int measured = rig.measured;
        QCoro::waitFor(shell::toggleConnect(s));
        QCOMPARE(rig.measured, measured + 1);
        QCOMPARE(s->currentId, QStringLiteral("jp1"));
        QCOMPARE(s->vpnState, VpnState::connected);
        QCoro::waitFor(shell::toggleConnect(s));

        // nothing to choose
        rig.choose = [](const std::optional<QString>&) { return std::nullopt; };
        QCoro::waitFor(shell::toggleConnect(s));
        QCOMPARE(rig.toasts.last(), QStringLiteral("暂无可用线路，请稍后重试"));
    }

    void measurements() {
        ShellRig rig(this);
        rig.signIn();
        auto s = rig.core();
        QTRY_COMPARE(rig.measured, 1);
        QTRY_VERIFY_WITH_TIMEOUT(!s->pinging, 2000);
        QCOMPARE(s->probes.size(), 1);
        // a second start while one runs is ignored
        auto first = shell::pingAll(s);
        auto second = shell::pingAll(s);
        QCoro::waitFor(std::move(first));
        QCoro::waitFor(std::move(second));
        QCOMPARE(rig.measured, 2);
        // results that arrive after the frame has gone are dropped
        s->probes.clear();
        auto late = shell::pingAll(s);
        rig.shell->stop();
        QCoro::waitFor(std::move(late));
        QVERIFY(s->probes.isEmpty());
        QVERIFY(!s->pinging);
    }

    void toastsQueueInOrder() {
        kes::ToastQueue q;
        QStringList shown;
        QList<qint64> at;
        QElapsedTimer t;
        t.start();
        connect(&q, &kes::ToastQueue::shown, this, [&](const QString& text) {
            shown << text;
            at << t.elapsed();
        });
        q.push("a");
        q.push("b");
        q.push("c");
        QCOMPARE(q.current(), QStringLiteral("a"));
        QTRY_COMPARE(shown.size(), 3);
        QCOMPARE(shown, (QStringList{"a", "b", "c"}));
        QVERIFY(at[1] - at[0] >= 35 && at[2] - at[1] >= 35); // 4 s each at the test scale
        QTRY_COMPARE(q.current(), QString());

        // once the frame is gone, nothing is shown
        ShellRig rig(this);
        rig.shell->toast("x");
        rig.shell->stop();
        rig.shell->toast("y");
        QCOMPARE(rig.toasts, QStringList{"x"});
        QCOMPARE(rig.shell->toasts()->current(), QString());
    }
};

QTEST_GUILESS_MAIN(ShellGuardTest)
#include "shell_guard_test.moc"
