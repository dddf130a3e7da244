// Connecting by itself at start: the rule, and the start-up refresh against a scripted host and
// service.
#include "app/services/preferences.h"
#include "app/services/store.h"
#include "app/shell/auto_connect.h"
#include "app/shell/shell_flows.h"
#include "tests/support/shell_rig.h"

#include <QCoroTask>
#include <QTest>

using kes::AutoConnectInput;
using kes::Preferences;
using kes::Store;
using kes::VpnState;
using kes::test::ShellRig;
using kes::test::TinyResponse;
namespace shell = kes::shell;

namespace {
int connects(const ShellRig& rig) {
    int n = 0;
    for (const auto& a : rig.actions())
        n += a == "connect";
    return n;
}
} // namespace

class ShellAutoConnectTest : public QObject {
    Q_OBJECT
  private slots:
    void rule() {
        const AutoConnectInput due{true, true, true, true, true, VpnState::disconnected, false};
        QVERIFY(kes::autoConnectDue(due));
        const struct {
            const char* name;
            std::function<void(AutoConnectInput&)> change;
        } notDue[] = {
            {"not asked for", [](AutoConnectInput& in) { in.wanted = false; }},
            {"a later frame of the run", [](AutoConnectInput& in) { in.firstOfRun = false; }},
            {"frame gone", [](AutoConnectInput& in) { in.shown = false; }},
            {"not signed in", [](AutoConnectInput& in) { in.signedIn = false; }},
            {"no membership", [](AutoConnectInput& in) { in.member = false; }},
            {"connected (adopted)", [](AutoConnectInput& in) { in.state = VpnState::connected; }},
            {"connecting", [](AutoConnectInput& in) { in.state = VpnState::connecting; }},
            {"disconnecting", [](AutoConnectInput& in) { in.state = VpnState::disconnecting; }},
            {"a flow runs", [](AutoConnectInput& in) { in.busy = true; }},
        };
        for (const auto& c : notDue) {
            AutoConnectInput in = due;
            c.change(in);
            QVERIFY2(!kes::autoConnectDue(in), c.name);
        }
    }

    // Asked for: the run's first start-up connects once, through the one-tap connect; a frame
    // made later in the run (after a sign-out and in again) does not.
    void firstStartConnectsOnce() {
        ShellRig rig(this);
        QVERIFY(Preferences::setValue("auto_connect", "on"));
        shell::forgetStartup();
        QCoro::waitFor(shell::startupRefresh(rig.core()));
        QTRY_COMPARE(rig.core()->vpnState, VpnState::connected);
        QCOMPARE(connects(rig), 1);
        QVERIFY(rig.core()->keepConnected);
        QCoro::waitFor(shell::disconnect(rig.core()));
        QCoro::waitFor(shell::startupRefresh(rig.core()));
        QTest::qWait(50);
        QCOMPARE(connects(rig), 1);
        QCOMPARE(rig.core()->vpnState, VpnState::disconnected);
    }

    void noConnectWhen_data() {
        QTest::addColumn<QString>("why");
        QTest::newRow("not asked for") << "off";
        QTest::newRow("no membership") << "member";
        QTest::newRow("a tunnel adopted from the last run") << "adopted";
        QTest::newRow("the token is refused") << "signed out";
    }
    void noConnectWhen() {
        QFETCH(QString, why);
        ShellRig rig(this);
        QVERIFY(Preferences::setValue("auto_connect", why == "off" ? "off" : "on"));
        if (why == "member")
            rig.service.on("/api/me", TinyResponse{200, kes::test::json({{"ok", true}, {"active", false}})});
        if (why == "signed out")
            rig.service.on("/api/me", TinyResponse{401, R"({"ok":false,"error":"unauthorized"})"});
        if (why == "adopted") {
            Store::setNode(QStringLiteral("hk1"));
            rig.wgRunning = true;
        }
        shell::forgetStartup();
        QCoro::waitFor(shell::startupRefresh(rig.core()));
        QTest::qWait(50);
        QCOMPARE(connects(rig), 0);
        QCOMPARE(rig.core()->vpnState, why == "adopted" ? VpnState::connected : VpnState::disconnected);
    }
};

QTEST_GUILESS_MAIN(ShellAutoConnectTest)
#include "shell_autoconnect_test.moc"
