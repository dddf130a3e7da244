// The pure decisions of the connection flows: exit verdicts, status mapping, when to heal, and the
// fallback proxy configuration.
#include "app/shell/exit_verdict.h"
#include "app/shell/heal_decision.h"
#include "app/shell/proxy_config.h"
#include "app/shell/status_mapping.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using kes::Address;

namespace {
Address a(const char* s) {
    return QString::fromLatin1(s);
}
const Address none = std::nullopt;

QJsonObject parse(const QByteArray& text) {
    QJsonParseError e{};
    auto doc = QJsonDocument::fromJson(text, &e);
    if (e.error != QJsonParseError::NoError)
        qFatal("not JSON: %s", text.constData());
    return doc.object();
}
QJsonObject obj(const char* json) {
    return parse(QByteArray(json));
}
} // namespace

class ShellDecisionsTest : public QObject {
    Q_OBJECT
  private slots:
    void tunnelHealthyVerdicts() {
        struct Case {
            const char* name;
            Address baseline;
            QList<Address> addresses;
            bool reach;
            bool healthy;
        };
        const std::vector<Case> cases = {
            {"one echo changed is enough",
             a("203.0.113.7"),
             {a("203.0.113.7"), a("198.51.100.20")},
             false,
             true},
            {"both unchanged, reach ignored",
             a("203.0.113.7"),
             {a("203.0.113.7"), a("203.0.113.7")},
             true,
             false},
            {"baseline, echoes failed", a("203.0.113.7"), {none, none}, true, false},
            {"baseline, empty answers are no address", a("203.0.113.7"), {a(""), a("")}, true, false},
            {"no baseline, reach only", none, {none, none}, true, true},
            {"no baseline, nothing", none, {none, none}, false, false},
            {"empty baseline counts as none", a(""), {a("1.2.3.4"), none}, false, true},
            {"no baseline, an address is enough", none, {none, a("1.2.3.4")}, false, true},
        };
        for (const Case& c : cases)
            QVERIFY2(kes::tunnelHealthy(c.baseline, c.addresses, c.reach) == c.healthy, c.name);
    }

    void exitMovedThroughProxy() {
        QVERIFY(!kes::exitMoved(a("203.0.113.7"), a("203.0.113.7")));
        QVERIFY(kes::exitMoved(a("203.0.113.7"), a("127.0.0.2")));
        QVERIFY(kes::exitMoved(none, a("127.0.0.2")));
        QVERIFY(kes::exitMoved(a(""), a("127.0.0.2")));
        QVERIFY(!kes::exitMoved(none, none));
        QVERIFY(!kes::exitMoved(none, a("")));
    }

    void statusTexts() {
        using kes::VpnState;
        QCOMPARE(kes::vpnStateFromStatus("connected"), VpnState::connected);
        QCOMPARE(kes::vpnStateFromStatus("connecting"), VpnState::connecting);
        QCOMPARE(kes::vpnStateFromStatus("disconnecting"), VpnState::disconnecting);
        for (const char* other : {"disconnected", "", "Connected", "up", "connected "})
            QCOMPARE(kes::vpnStateFromStatus(QString::fromLatin1(other)), VpnState::disconnected);
    }

    void exitChecksInARow() {
        using kes::GuardAction;
        struct Case {
            bool passed;
            int before;
            bool keep;
            int after;
            GuardAction action;
        };
        const std::vector<Case> cases = {
            {true, 0, true, 0, GuardAction::none},         {true, 1, true, 0, GuardAction::none},
            {false, 0, true, 1, GuardAction::none},        {false, 1, true, 0, GuardAction::heal},
            {false, 1, false, 0, GuardAction::disconnect},
        };
        for (const Case& c : cases) {
            auto out = kes::afterExitCheck(c.passed, c.before, c.keep);
            QCOMPARE(out.failures, c.after);
            QCOMPARE(out.action, c.action);
        }
        QVERIFY(kes::healOnTunnelLoss(true, true));
        QVERIFY(!kes::healOnTunnelLoss(true, false));
        QVERIFY(!kes::healOnTunnelLoss(false, true));
    }

    void healAttempts() {
        QCOMPARE(kes::afterHealAttempt(true, 2).attempts, 0);
        QVERIFY(!kes::afterHealAttempt(true, 2).giveUp);
        QCOMPARE(kes::afterHealAttempt(false, 0).attempts, 1);
        QCOMPARE(kes::afterHealAttempt(false, 1).attempts, 2);
        QVERIFY(!kes::afterHealAttempt(false, 1).giveUp);
        QVERIFY(kes::afterHealAttempt(false, 2).giveUp);
        QCOMPARE(kes::afterHealAttempt(false, 2).attempts, 0);
        QVERIFY(kes::healExhausted(3) && !kes::healExhausted(2));

        QCOMPARE(kes::healTarget("hk1", 0, QStringLiteral("us1")), QStringLiteral("hk1"));
        QCOMPARE(kes::healTarget("hk1", 1, QStringLiteral("us1")), QStringLiteral("us1"));
        QCOMPARE(kes::healTarget("hk1", 2, QStringLiteral("hk1")), QStringLiteral("hk1"));
        QCOMPARE(kes::healTarget("hk1", 1, std::nullopt), QStringLiteral("hk1"));
    }

    void proxyConfigShape() {
        const QByteArray text = kes::proxyConfigFromFallback(obj(
            R"({"outbounds":[{"type":"shadowsocks","server":"hk1.example","server_port":8388,"method":"aes-128-gcm","password":"p"},{"type":"ignored"}]})"));
        const QJsonObject c = parse(text);
        QCOMPARE(c.value("log").toObject(), obj(R"({"level":"warn","timestamp":true})"));
        QCOMPARE(c.value("dns").toObject(),
                 obj(R"({"servers":[{"tag":"dns-remote","type":"https","server":"1.1.1.1","detour":"proxy"},
                                     {"tag":"dns-local","type":"local"}],"final":"dns-remote","strategy":"ipv4_only"})"));
        QCOMPARE(
            c.value("inbounds").toArray(),
            QJsonArray{obj(R"({"type":"mixed","tag":"mixed-in","listen":"127.0.0.1","listen_port":10810})")});
        QVERIFY(c.value("inbounds").toArray()[0].toObject().value("listen_port").isDouble());
        const QJsonArray outs = c.value("outbounds").toArray();
        QCOMPARE(outs.size(), 2);
        QCOMPARE(
            outs[0].toObject(),
            obj(R"({"type":"shadowsocks","server":"hk1.example","server_port":8388,"method":"aes-128-gcm",
                         "password":"p","tag":"proxy","domain_resolver":"dns-local"})"));
        QCOMPARE(outs[1].toObject(), obj(R"({"type":"direct","tag":"direct"})"));
        QCOMPARE(c.value("route").toObject(),
                 obj(R"({"final":"proxy","default_domain_resolver":"dns-local"})"));

        // members in their fixed order; new members of the outbound last
        auto at = [&](const char* s) { return text.indexOf(s); };
        QVERIFY(at("\"log\"") < at("\"dns\"") && at("\"dns\"") < at("\"inbounds\"") &&
                at("\"inbounds\"") < at("\"outbounds\"") && at("\"outbounds\"") < at("\"route\""));
        QVERIFY(at("\"password\"") < at("\"tag\":\"proxy\"") &&
                at("\"tag\":\"proxy\"") < at("\"domain_resolver\""));
    }

    void proxyConfigReplacesTagAndResolverInPlace() {
        const QByteArray text = kes::proxyConfigFromFallback(
            obj(R"({"outbounds":[{"a":1,"domain_resolver":"theirs","tag":"theirs","z":2}]})"));
        const QByteArray outbound = text.mid(text.indexOf("\"outbounds\""));
        QVERIFY2(
            outbound.startsWith(R"("outbounds":[{"a":1,"domain_resolver":"dns-local","tag":"proxy","z":2})"),
            outbound.constData());
    }

    void proxyConfigRefusesUnusableDescriptions() {
        for (const char* bad : {R"({})", R"({"outbounds":[]})", R"({"outbounds":"x"})",
                                R"({"outbounds":[1]})", R"({"outbounds":[[{"type":"direct"}]]})"}) {
            bool threw = false;
            try {
                kes::proxyConfigFromFallback(obj(bad));
            } catch (const kes::FallbackError&) {
                threw = true;
            }
            QVERIFY2(threw, bad);
        }
        bool threw = false;
        try {
            kes::proxyConfigFromFallback(QJsonValue(QStringLiteral("singbox")));
        } catch (const kes::FallbackError&) {
            threw = true;
        }
        QVERIFY(threw);
    }
};

QTEST_GUILESS_MAIN(ShellDecisionsTest)
#include "shell_decisions_test.moc"
