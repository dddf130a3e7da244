// Signing out from the frame, also while a connect is on its way: the client always ends on
// the login screen, with nothing of ours running on the host and no line remembered.
#include "app/shell/shell_flows.h"
#include "tests/support/shell_rig.h"

#include <QSignalSpy>

using namespace kes;
using namespace kes::test;
using namespace std::chrono_literals;

namespace {
QStringList serviceCalls(ShellRig& rig, const QString& prefix) {
    QStringList out;
    for (const QString& r : rig.service.requests())
        if (r.contains(prefix))
            out << r;
    return out;
}
} // namespace

class ShellLogoutTest : public QObject {
    Q_OBJECT
  private slots:
    void logoutWhileConnected() {
        ShellRig rig(this);
        rig.signIn();
        QCoro::waitFor(shell::connect(rig.core(), "hk1"));
        QVERIFY(rig.tunnelUp());
        QCOMPARE(Store::currentNode(), QStringLiteral("hk1"));
        QSignalSpy login(rig.shell.get(), &ShellState::loginRequired);
        const size_t before = rig.actions().size();
        const auto since = [&] {
            const std::vector<std::string> all = rig.actions();
            return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        };
        rig.service.clearRequests();

        QCoro::waitFor(shell::logout(rig.core()));
        QCOMPARE(login.count(), 1);
        QVERIFY(!rig.shell->isAlive()); // the frame's controller stopped
        QVERIFY(!rig.tunnelUp());
        QCOMPARE(since(), std::vector<std::string>{"disconnect"});
        QCOMPARE(rig.service.requests(), (QStringList{"POST /api/nodes/hk1/disconnect", "POST /api/logout"}));
        QVERIFY(!Store::token());
        QVERIFY(!Store::currentNode());
        QVERIFY(!rig.core()->keepConnected);

        // a second press, or a tick or heal afterwards, starts nothing
        QCoro::waitFor(shell::logout(rig.core()));
        QCoro::waitFor(shell::heal(rig.core(), QStringLiteral("隧道已断开")));
        QCoro::waitFor(shell::connect(rig.core(), "us1"));
        QCOMPARE(since(), std::vector<std::string>{"disconnect"});
        QCOMPARE(login.count(), 1);
    }

    void logoutWithTheServiceDown() {
        ShellRig rig(this);
        rig.signIn();
        rig.service.on("/api/logout", TinyResponse{500, "<html>"});
        rig.service.on("/api/nodes/hk1/disconnect", TinyResponse{200, "", 20s}); // past the request limit
        rig.core()->currentId = QStringLiteral("hk1");
        QSignalSpy login(rig.shell.get(), &ShellState::loginRequired);
        QCoro::waitFor(shell::logout(rig.core()));
        QCOMPARE(login.count(), 1);
        QVERIFY(!Store::token());
    }

    // Logout lands in each phase of a running connect: whatever that connect brings up goes
    // down again, nothing of it is stored, and the login screen follows at once.
    void logoutDuringAConnect_data() {
        QTest::addColumn<QString>("phase");
        QTest::addColumn<bool>("hostConnects"); // the host saw "connect" (before the logout)
        QTest::newRow("service asked for the line") << "service" << false;
        QTest::newRow("component being fetched") << "component" << false;
        QTest::newRow("host starting the tunnel") << "host" << true;
        QTest::newRow("exit check, fallback offered") << "exit_check" << true;
    }
    void logoutDuringAConnect() {
        QFETCH(QString, phase);
        QFETCH(bool, hostConnects);
        ShellRig rig(this);
        rig.signIn();
        QSignalSpy login(rig.shell.get(), &ShellState::loginRequired);
        QStringList steps;
        connect(rig.shell.get(), &ShellState::flowEvent, this,
                [&](const QString& kind, const QJsonObject& f) {
                    if (kind == QLatin1String("step"))
                        steps << f.value("step").toString();
                });

        std::function<bool()> reached;
        if (phase == "service") {
            rig.service.on(
                "/api/nodes/hk1/connect",
                TinyResponse{200, json({{"ok", true}, {"mode", "wireguard"}, {"conf", "[Interface]\n# hk1"}}),
                             5s});
            reached = [&] { return !serviceCalls(rig, "/api/nodes/hk1/connect").isEmpty(); };
        } else if (phase == "component") {
            rig.ensureTakes = 5s;
            reached = [&] { return !rig.ensured.isEmpty(); };
        } else if (phase == "host") {
            rig.connectAnswer = ScriptedReply::value(Value(true), 5s);
            reached = [&] {
                const auto m = rig.host.methods();
                return std::find(m.begin(), m.end(), "connect") != m.end();
            };
        } else {
            rig.tunnelCarries = false; // the exit check fails slowly; the fallback would follow
            rig.connectReply("hk1", {{"ok", true},
                                     {"mode", "wireguard"},
                                     {"conf", "[Interface]\n# hk1"},
                                     {"fallback", ShellRig::fallbackDescription()}});
            reached = [&] { return steps.contains("tunnel"); };
        }

        auto connecting = shell::connect(rig.core(), "hk1");
        QTRY_VERIFY(reached());
        QVERIFY(rig.core()->busy);
        auto leaving = shell::logout(rig.core());
        QCoro::waitFor(std::move(leaving));
        QCOMPARE(login.count(), 1); // not held up by the connect
        QVERIFY(!Store::token());
        QCoro::waitFor(std::move(connecting));

        QVERIFY(!rig.tunnelUp());
        QVERIFY(!rig.proxyUp());
        QVERIFY(!Store::currentNode());
        QVERIFY(!rig.core()->keepConnected);
        const std::vector<std::string> actions = rig.actions();
        QCOMPARE(std::count(actions.begin(), actions.end(), "connect"), hostConnects ? 1 : 0);
        QCOMPARE(std::count(actions.begin(), actions.end(), "connectProxy"), 0);
        QCOMPARE(std::count(actions.begin(), actions.end(), "setProxy"), 0);
        QCOMPARE(actions.back(), "disconnect");
        QVERIFY(serviceCalls(rig, "/api/logout").size() == 1);
    }
};

QTEST_GUILESS_MAIN(ShellLogoutTest)
#include "shell_logout_test.moc"
