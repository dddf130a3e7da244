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

    // Logout lands in each phase of a running connect: the login screen follows at once, nothing
    // starts on the host once the user is gone, whatever the connect brought up goes down again
    // and no line is stored. (A phase that ends before the logout lands, on a slow machine,
    // leaves a plain connect that the logout takes down: the same end.)
    void logoutDuringAConnect_data() {
        QTest::addColumn<QString>("phase");
        QTest::newRow("service asked for the line") << "service";
        QTest::newRow("component being fetched") << "component";
        QTest::newRow("host starting the tunnel") << "host";
        QTest::newRow("exit check, fallback offered") << "exit_check";
    }
    void logoutDuringAConnect() {
        QFETCH(QString, phase);
        ShellRig rig(this);
        rig.signIn();
        QSignalSpy login(rig.shell.get(), &ShellState::loginRequired);
        QStringList steps;
        connect(rig.shell.get(), &ShellState::flowEvent, this,
                [&](const QString& kind, const QJsonObject& f) {
                    if (kind == QLatin1String("step"))
                        steps << f.value("step").toString();
                });
        // Starts on the host once the sign-out is through (the host runs calls in order, so a
        // start it runs after that was asked for after the sign-out's stop).
        std::atomic<bool> gone{false};
        std::atomic<int> startsAfter{0};
        rig.host.onCall("connect", [&](const MethodCall&) {
            startsAfter += gone ? 1 : 0;
            rig.wgRunning = true;
            return rig.connectAnswer ? *rig.connectAnswer : ScriptedReply::value(Value(true));
        });
        rig.host.onCall("connectProxy", [&](const MethodCall&) {
            startsAfter += gone ? 1 : 0;
            rig.pxRunning = true;
            return ScriptedReply::value(Value(true));
        });

        bool held = true;
        std::function<bool()> reached;
        if (phase == "service") {
            rig.service.on(
                "/api/nodes/hk1/connect",
                TinyResponse{200, json({{"ok", true}, {"mode", "wireguard"}, {"conf", "[Interface]\n# hk1"}}),
                             8s});
            reached = [&] { return !serviceCalls(rig, "/api/nodes/hk1/connect").isEmpty(); };
        } else if (phase == "component") {
            rig.ensureHeld = &held;
            reached = [&] { return !rig.ensured.isEmpty(); };
        } else if (phase == "host") {
            rig.connectAnswer = ScriptedReply::value(Value(true), 5s);
            reached = [&] {
                const auto m = rig.host.methods();
                return std::find(m.begin(), m.end(), "connect") != m.end();
            };
        } else {
            rig.tunnelCarries = false; // the exit check fails; the fallback would follow
            rig.service.on("/api/echo", [&] { return TinyResponse{200, rig.baseIp.toUtf8(), 2s}; });
            rig.connectReply("hk1", {{"ok", true},
                                     {"mode", "wireguard"},
                                     {"conf", "[Interface]\n# hk1"},
                                     {"fallback", ShellRig::fallbackDescription()}});
            reached = [&] { return steps.contains("tunnel"); };
        }

        auto connecting = shell::connect(rig.core(), "hk1");
        while (!reached())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QVERIFY(rig.core()->busy);
        QCoro::waitFor(shell::logout(rig.core()));
        gone = true;
        QCOMPARE(login.count(), 1); // not held up by the connect
        QVERIFY(!Store::token());
        held = false;
        QCoro::waitFor(std::move(connecting));

        QCOMPARE(startsAfter.load(), 0);
        QVERIFY(!rig.tunnelUp());
        QVERIFY(!rig.proxyUp());
        QVERIFY(!Store::currentNode());
        QVERIFY(!rig.core()->keepConnected);
        QCOMPARE(rig.actions().back(), "disconnect");
        QCOMPARE(serviceCalls(rig, "/api/logout").size(), 1);
    }
};

QTEST_GUILESS_MAIN(ShellLogoutTest)
#include "shell_logout_test.moc"
