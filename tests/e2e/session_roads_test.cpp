// The roads after a connect: stopping, a connection that dies and heals (or does not), and a
// restart of the client that finds the host still running.
#include "app/services/store.h"
#include "app/shell/shell_flows.h"
#include "tests/e2e/road_rig.h"
#include "tests/support/shell_toasts.h"

#include <QCoroTask>
#include <QTest>

using namespace std::chrono_literals;
using kes::Store;
using kes::VpnState;
using kes::test::RoadRig;
using kes::test::toast::kGaveUp;
using kes::test::toast::kLost;
namespace shell = kes::shell;

#define ROAD_READY(rig) QVERIFY2((rig).ready(), "the road could not be set up")

class SessionRoadsTest : public QObject {
    Q_OBJECT
  private slots:
    void disconnectConfirmed() {
        RoadRig rig(this);
        ROAD_READY(rig);
        QCoro::waitFor(shell::connect(rig.core(), "same-1")); // the fallback: tunnel and proxy both run
        QVERIFY(rig.core()->viaProxy);
        rig.dev.reset();
        QCoro::waitFor(shell::disconnect(rig.core()));
        auto s = rig.core();
        QCOMPARE(s->vpnState, VpnState::disconnected);
        QVERIFY(!s->busy && !s->keepConnected && !s->viaProxy);
        QCOMPARE(rig.toasts.count(), 2); // only those of the connect
        QVERIFY(!Store::currentNode());
        QCOMPARE(rig.hostStatus(), QStringLiteral("disconnected"));
        QVERIFY(!rig.proxyProcessAlive() && !rig.systemProxyOurs());
        QCOMPARE(rig.exitSeenDirectly(), QStringLiteral("127.0.0.1"));
        QTRY_COMPARE(rig.dev.requests("/api/nodes/same-1/disconnect").size(), 1);
        QCOMPARE(s->currentId, QStringLiteral("same-1"));
    }

    // The host will not stop: after two tries the state returns to connected.
    void disconnectNotConfirmed() {
        RoadRig rig(this);
        ROAD_READY(rig);
        QCoro::waitFor(shell::connect(rig.core(), "hk-1"));
        rig.host().refuse("disconnect");
        QCoro::waitFor(shell::disconnect(rig.core()));
        QCOMPARE(rig.core()->vpnState, VpnState::connected);
        QVERIFY(!rig.core()->busy);
        QCOMPARE(rig.toasts, QStringList{QStringLiteral("停止未生效，请再点一次「断开」")});
        QCOMPARE(Store::currentNode(), QStringLiteral("hk-1"));
        QCOMPARE(rig.hostStatus(), QStringLiteral("connected"));
        QCOMPARE(rig.dev.requests("/api/nodes/hk-1/disconnect").size(), 0);
    }

    // The tunnel dies while the user wants it: the tick finds it down and heals on the same line.
    void deadTunnelHealsOnTheSameLine() {
        RoadRig rig(this);
        ROAD_READY(rig);
        QCoro::waitFor(shell::connect(rig.core(), "hk-1"));
        rig.dev.reset();
        QVERIFY(rig.killTunnelDaemon());
        QTRY_COMPARE(rig.hostStatus(), QStringLiteral("disconnected")); // once the dead daemon is reaped
        rig.shell->start();
        QTRY_VERIFY_WITH_TIMEOUT(rig.toasts.contains(kLost), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.core()->healing && rig.core()->vpnState == VpnState::connected, 10000);
        QCOMPARE(rig.connectRequests(), QStringList{"hk-1"});
        QCOMPARE(rig.hostStatus(), QStringLiteral("connected"));
        QVERIFY(rig.core()->keepConnected);
        QCOMPARE(rig.core()->healAttempts, 0);
    }

    // A line whose exit stops working: two failed exit checks, then three reconnects that all
    // fail, the second and third on other lines, and the client gives up.
    void brokenConnectionIsGivenUpAfterThreeAttempts() {
        RoadRig rig(this);
        ROAD_READY(rig);
        QCoro::waitFor(shell::connect(rig.core(), "hk-1"));
        QCOMPARE(rig.core()->vpnState, VpnState::connected);
        rig.dev.reset();
        // the exit stops moving and no reconnect can bring the tunnel up any more
        QJsonObject state = RoadRig::nodesState();
        QJsonArray nodes;
        for (const QJsonValue& v : state.value("nodes").toArray()) {
            QJsonObject n = v.toObject();
            n["fault"] = "never";
            n.remove("fallback");
            nodes << n;
        }
        QVERIFY(rig.dev.patchState({{"nodes", nodes}}));
        QVERIFY(rig.dev.setTunnel("hk-1", false));
        QVERIFY(rig.exitSeenDirectly() != QStringLiteral("203.0.113.11"));
        rig.shell->start();
        QTRY_VERIFY_WITH_TIMEOUT(rig.toasts.contains(kGaveUp), 30000);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.core()->busy && !rig.core()->healing, 10000);
        QCOMPARE(rig.toasts.value(0), QStringLiteral("线路中断，正在自动重连…"));
        QCOMPARE(rig.toasts.count(kLost), 2);
        QCOMPARE(rig.toasts.last(), kGaveUp);
        const QStringList tried = rig.connectRequests();
        QCOMPARE(tried.size(), 3);
        QCOMPARE(tried[0], QStringLiteral("hk-1"));
        QVERIFY(tried[1] != tried[0]);
        QVERIFY(tried[2] != tried[1]);
        auto s = rig.core();
        QCOMPARE(s->vpnState, VpnState::disconnected);
        QVERIFY(!s->keepConnected);
        QVERIFY(!Store::currentNode());
        QCOMPARE(rig.hostStatus(), QStringLiteral("disconnected"));
    }

    // The client restarts while connected: the new frame adopts the remembered tunnel and
    // guards it; without a remembered line it takes the tunnel down.
    void restartAdoptsOrTakesDown() {
        RoadRig rig(this);
        ROAD_READY(rig);
        QCoro::waitFor(shell::connect(rig.core(), "hk-1"));
        rig.restartFrame();
        rig.shell->start();
        QTRY_VERIFY_WITH_TIMEOUT(rig.core()->vpnState == VpnState::connected && rig.core()->keepConnected,
                                 10000);
        QCOMPARE(rig.core()->currentId, QStringLiteral("hk-1"));
        QCOMPARE(rig.core()->baselineIp, std::nullopt);
        QCOMPARE(rig.hostStatus(), QStringLiteral("connected"));
        // and the adopted connection heals when it is lost
        QVERIFY(rig.killTunnelDaemon());
        QTRY_VERIFY_WITH_TIMEOUT(rig.toasts.contains(kLost), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!rig.core()->healing && rig.core()->vpnState == VpnState::connected, 10000);

        Store::setNode(std::nullopt);
        rig.restartFrame();
        rig.shell->start();
        QTRY_VERIFY_WITH_TIMEOUT(rig.hostStatus() == QStringLiteral("disconnected"), 10000);
        QCOMPARE(rig.core()->vpnState, VpnState::disconnected);
        QVERIFY(!rig.core()->keepConnected);
        QCOMPARE(rig.toasts, QStringList());
    }
};

QTEST_GUILESS_MAIN(SessionRoadsTest)
#include "session_roads_test.moc"
