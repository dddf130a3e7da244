// The road with a real WireGuard tunnel: kesctl in the client's namespace connects a line whose
// configuration the stand-in applies with wireguard-go, and the echo of the service in the node's
// namespace sees the node's exit address only while the traffic really goes through the tunnel.
// Run by tests/e2e/netns_rig.sh, which makes the namespaces and removes them.
#include "tests/e2e/tunnel_rig.h"
#include "tests/support/shell_toasts.h"

#include "common/time_scale.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

using kes::test::KesctlRun;
using kes::test::TunnelRig;
namespace toast = kes::test::toast;

namespace {
// Bounds on events that normally come within a second or two; no test waits them out.
constexpr int kEventLimitMs = 30000;

QString field(const QJsonObject& o, const char* name) {
    return o.value(QLatin1String(name)).toString();
}

bool readUntil(QProcess& p, QList<QJsonObject>& seen, const std::function<bool(const QJsonObject&)>& done) {
    return kes::test::readJsonLinesUntil(p, seen, done, kEventLimitMs);
}
} // namespace

class RealTunnelRoadsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<TunnelRig> rig_;
    QElapsedTimer clock_;

    // The connection as kesctl sees it now: the host's word and the echo's.
    void expectStatus(const char* status, const QString& exit) {
        const KesctlRun s = rig_->kesctl({QStringLiteral("status")});
        QCOMPARE(s.exitCode, 0);
        QCOMPARE(field(s.last(), "status"), QString::fromLatin1(status));
        QCOMPARE(field(s.last(), "exit_ip"), exit);
    }

    void expectNothingLeft() {
        QCOMPARE(rig_->leftovers(), QStringList());
        expectStatus("disconnected", TunnelRig::clientAddress());
    }

    // A connect that cannot carry traffic: refused as the connect flow says, the local network
    // restored, no tunnel left.
    void expectFailedConnect(const char* line, const QStringList& toasts) {
        const KesctlRun c = rig_->kesctl({QStringLiteral("connect"), QString::fromLatin1(line)});
        QCOMPARE(c.exitCode, 1);
        QCOMPARE(c.last().value("ok").toBool(), false);
        QCOMPARE(c.toasts().join(" | "), toasts.join(" | "));
        expectNothingLeft();
    }

  private slots:
    void initTestCase() {
        if (const QString why = TunnelRig::unavailable(); !why.isEmpty())
            QSKIP(qPrintable(why));
        rig_ = std::make_unique<TunnelRig>();
        QVERIFY2(rig_->start(), qPrintable(rig_->error()));
    }

    void init() { clock_.start(); }
    void cleanup() {
        qInfo("%s: %lld ms", QTest::currentTestFunction(), static_cast<long long>(clock_.elapsed()));
        rig_->stopNode();
    }
    void cleanupTestCase() { rig_.reset(); }

    void tunnelCarriesTheTraffic() {
        expectStatus("disconnected", TunnelRig::clientAddress());
        QVERIFY2(rig_->startNode(), qPrintable(rig_->error()));
        const KesctlRun c = rig_->kesctl({QStringLiteral("connect"), QStringLiteral("wg-1")});
        QCOMPARE(c.exitCode, 0);
        QCOMPARE(c.last().value("ok").toBool(), true);
        QCOMPARE(c.toasts(), QStringList());
        QCOMPARE(field(c.last(), "exit_ip"), TunnelRig::exitAddress());
        QVERIFY(rig_->leftovers().contains(QStringLiteral("interface kestrel")));
        expectStatus("connected", TunnelRig::exitAddress());

        const KesctlRun d = rig_->kesctl({QStringLiteral("disconnect")});
        QCOMPARE(d.exitCode, 0);
        expectNothingLeft();
    }

    // 20 MB through the tunnel: its counters grow by that (within 5 %), and the down rate the
    // home card's figures show during the transfer is the measured throughput (within 20 %).
    void theFiguresCountWhatTheTunnelCarries() {
        QVERIFY2(rig_->startNode(), qPrintable(rig_->error()));
        QCOMPARE(rig_->kesctl({QStringLiteral("connect"), QStringLiteral("wg-1")}).exitCode, 0);
        // The card's own second between two readings (the rig's scaled clock would make it 50 ms,
        // whose rates follow each burst of the transfer rather than its throughput).
        QProcessEnvironment realTime;
        realTime.insert(QStringLiteral("KES_TIME_SCALE"), QStringLiteral("1"));
        std::unique_ptr<QProcess> watch =
            rig_->startKesctl({QStringLiteral("watch"), QStringLiteral("60")}, realTime);
        QList<QJsonObject> seen;
        QVERIFY(readUntil(*watch, seen, [](const QJsonObject& l) { return field(l, "event") == "figures"; }));
        const auto counters = [&] {
            const KesctlRun s = rig_->kesctl({QStringLiteral("stats")});
            return std::pair{s.last().value("rx_bytes").toInteger(-1), s.last().value("mode").toString()};
        };
        const auto [before, mode] = counters();
        QCOMPARE(mode, QStringLiteral("tunnel"));
        QVERIFY(before >= 0);

        // from the service on the node, through the tunnel, at a steady 2 MB/s (about 10 s)
        constexpr qint64 kBytes = 20 * 1024 * 1024;
        QProcess curl;
        QElapsedTimer transfer;
        transfer.start();
        curl.start(QStringLiteral("curl"),
                   {QStringLiteral("-sS"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                    QStringLiteral("--cacert"), rig_->serviceCa(),
                    rig_->serviceOrigin() + QStringLiteral("/probe/%1?rate=2097152").arg(kBytes)});
        QList<double> rates; // the down rates shown while the transfer ran, in bytes a second
        QVERIFY(curl.waitForStarted(kEventLimitMs));
        while (curl.state() != QProcess::NotRunning) {
            watch->waitForReadyRead(100);
            curl.waitForFinished(0);
            while (watch->canReadLine()) {
                const QJsonObject l = QJsonDocument::fromJson(watch->readLine()).object();
                if (field(l, "event") != "figures" || transfer.elapsed() < 1500 ||
                    curl.state() == QProcess::NotRunning)
                    continue; // the first readings straddle the transfer's start
                const QStringList parts = field(l, "down").split(u' ');
                if (parts.size() == 2)
                    rates << parts[0].toDouble() * (parts[1] == "MB/s" ? 1024.0 * 1024.0 : 1024.0);
            }
            if (transfer.elapsed() > kEventLimitMs)
                break;
        }
        const double seconds = static_cast<double>(transfer.elapsed()) / 1000.0;
        qInfo("20 MB in %.2f s, %lld rates read", seconds, static_cast<long long>(rates.size()));
        QCOMPARE(curl.exitCode(), 0);
        QVERIFY2(rates.size() >= 2, "no rates shown during the transfer");

        const auto [after, _] = counters();
        const double grown = static_cast<double>(after - before);
        qInfo("counters grew by %.0f bytes for %lld sent (%.1f %%)", grown, static_cast<long long>(kBytes),
              (grown / kBytes - 1) * 100);
        QVERIFY2(std::abs(grown / kBytes - 1) < 0.05, qPrintable(QString::number(grown)));
        std::sort(rates.begin(), rates.end());
        const double shown = rates[rates.size() / 2];
        const double measured = static_cast<double>(kBytes) / seconds;
        qInfo("down rate shown %.0f B/s (median of %lld), measured %.0f B/s (%.1f %%)", shown,
              static_cast<long long>(rates.size()), measured, (shown / measured - 1) * 100);
        QVERIFY2(std::abs(shown / measured - 1) < 0.2, qPrintable(QString::number(shown)));

        watch->terminate();
        watch->waitForFinished(kEventLimitMs);
        QCOMPARE(rig_->kesctl({QStringLiteral("disconnect")}).exitCode, 0);
        expectNothingLeft();
    }

    // The conf names a key the node does not hold: the interface comes up (the host answers
    // true: the start went well, so no start message or elevation hint follows), no handshake
    // ever completes, and only the exit check notices.
    void wrongPeerKeyGetsNoHandshake() {
        QVERIFY2(rig_->startNode(), qPrintable(rig_->error()));
        expectFailedConnect("wrongkey-1", {toast::kNotVerified});
    }

    // The install fails and the host answers false, whose start message the user sees.
    void linesTheInterfaceRefuses() {
        const struct {
            const char* line;
            const char* reason; // what the stand-in's log says
        } cases[] = {
            {"badaddr-1", "Address = ff02::1/128: the interface refuses it"},
            {"badmtu-1", "invalid MTU"},
        };
        for (const auto& c : cases) {
            expectFailedConnect(c.line, {toast::kNotVerified, QStringLiteral("隧道服务未能启动")});
            QVERIFY2(rig_->standinLog().contains(QLatin1String(c.reason)), qPrintable(rig_->standinLog()));
        }
    }

    // The node goes away under a connected client: the host still sees its interface up, so
    // only the guard's exit checks find the line broken, and self-healing reconnects (to the
    // same line, the only one offered, once the node is back).
    void nodeDropsTheTunnel() {
        QVERIFY2(rig_->offerOnlySoundLine(true), qPrintable(rig_->error()));
        QVERIFY2(rig_->startNode(), qPrintable(rig_->error()));
        QCOMPARE(rig_->kesctl({QStringLiteral("connect"), QStringLiteral("wg-1")}).exitCode, 0);

        std::unique_ptr<QProcess> watch = rig_->startKesctl({QStringLiteral("watch"), QStringLiteral("60")});
        QList<QJsonObject> seen;
        QVERIFY(readUntil(*watch, seen, [](const QJsonObject& l) {
            return field(l, "state") == QLatin1String("connected") && l.value("keepConnected").toBool();
        }));
        rig_->stopNode();
        QVERIFY2(readUntil(*watch, seen, [](const QJsonObject& l) { return l.contains("toast"); }),
                 "no self-healing after the node dropped the tunnel");
        QCOMPARE(field(seen.last(), "toast"), toast::kBroken);
        QVERIFY2(rig_->startNode(), qPrintable(rig_->error()));
        QVERIFY2(readUntil(*watch, seen,
                           [](const QJsonObject& l) {
                               return field(l, "state") == QLatin1String("connected") &&
                                      !l.value("busy").toBool() && !l.value("healing").toBool();
                           }),
                 "self-healing did not reconnect");
        watch->terminate(); // kesctl watch ends on SIGTERM and says so
        QVERIFY(readUntil(*watch, seen, [](const QJsonObject& l) { return field(l, "event") == "end"; }));
        watch->waitForFinished(kEventLimitMs);
        QStringList toasts;
        for (const QJsonObject& l : seen)
            if (l.contains("toast"))
                toasts << field(l, "toast");
        // The reconnect's requests go out on fresh connections, not on one opened through the
        // dead tunnel: the first attempt succeeds, with no time-out and no second attempt.
        QCOMPARE(toasts.join(" | "), toast::kBroken);

        expectStatus("connected", TunnelRig::exitAddress());
        QCOMPARE(rig_->kesctl({QStringLiteral("disconnect")}).exitCode, 0);
        expectNothingLeft();
        QVERIFY2(rig_->offerOnlySoundLine(false), qPrintable(rig_->error()));
    }

    // The client's link goes away and comes back under a kept connection. The host hears of it
    // from the system and the library checks at once: a flap the tunnel lived through starts
    // nothing; an outage that broke it heals as soon as the link is back, not at a later tick.
    void linkFlapsUnderTheConnection() {
        QVERIFY2(rig_->offerOnlySoundLine(true), qPrintable(rig_->error()));
        QVERIFY2(rig_->startNode(), qPrintable(rig_->error()));
        QCOMPARE(rig_->kesctl({QStringLiteral("connect"), QStringLiteral("wg-1")}).exitCode, 0);
        std::unique_ptr<QProcess> watch = rig_->startKesctl({QStringLiteral("watch"), QStringLiteral("120")});
        QList<QJsonObject> seen;
        const auto settled = [](const QJsonObject& l) {
            return field(l, "state") == QLatin1String("connected") && l.value("keepConnected").toBool() &&
                   !l.value("busy").toBool() && !l.value("healing").toBool();
        };
        QVERIFY(readUntil(*watch, seen, settled));

        // down and straight up again: the tunnel still carries, the check says so, no reconnect
        seen.clear();
        QVERIFY2(rig_->setClientLink(false) && rig_->setClientLink(true), qPrintable(rig_->error()));
        QVERIFY2(
            readUntil(*watch, seen, [](const QJsonObject& l) { return field(l, "event") == "resume_check"; }),
            "no check after the flap");
        QCOMPARE(seen.last().value("passed").toBool(), true);
        for (const QJsonObject& l : seen) {
            QVERIFY2(!l.contains("toast") && field(l, "event") != QLatin1String("heal"),
                     qPrintable(QJsonDocument(l).toJson(QJsonDocument::Compact)));
        }
        QVERIFY(std::any_of(seen.begin(), seen.end(),
                            [](const QJsonObject& l) { return field(l, "event") == "system_changed"; }));

        // down, and meanwhile the node forgets the tunnel (as a NAT in the way forgets it while
        // the machine sleeps): the loss itself is not told, so nothing is tried while nothing
        // can work; once the link is back the check finds the tunnel dead and heals it at once
        seen.clear();
        QVERIFY2(rig_->setClientLink(false), qPrintable(rig_->error()));
        rig_->stopNode();
        QVERIFY2(rig_->startNode(), qPrintable(rig_->error()));
        QTest::qWait(kes::time::scaledMs(std::chrono::seconds(5)));
        while (watch->canReadLine())
            seen << QJsonDocument::fromJson(watch->readLine()).object();
        for (const QJsonObject& l : seen)
            QVERIFY2(field(l, "event") != QLatin1String("system_changed"),
                     "a lost link was told as a change");
        QVERIFY2(rig_->setClientLink(true), qPrintable(rig_->error()));
        QElapsedTimer sinceUp;
        sinceUp.start();
        seen.clear();
        QVERIFY2(
            readUntil(*watch, seen,
                      [](const QJsonObject& l) { return field(l, "event") == QLatin1String("connected"); }),
            "no reconnect after the link came back");
        QVERIFY2(readUntil(*watch, seen, settled), "the reconnect did not settle");
        qInfo("link up to connected again: %lld ms", static_cast<long long>(sinceUp.elapsed()));
        QStringList order;
        for (const QJsonObject& l : seen)
            if (l.contains("toast") || field(l, "event") == "system_changed" ||
                field(l, "event") == "resume_check")
                order << (l.contains("toast") ? field(l, "toast") : field(l, "event"));
        QCOMPARE(order.mid(0, 3), (QStringList{"system_changed", "resume_check", toast::kBroken}));
        watch->terminate();
        QVERIFY(readUntil(*watch, seen, [](const QJsonObject& l) { return field(l, "event") == "end"; }));
        watch->waitForFinished(kEventLimitMs);

        expectStatus("connected", TunnelRig::exitAddress());
        QCOMPARE(rig_->kesctl({QStringLiteral("disconnect")}).exitCode, 0);
        expectNothingLeft();
        QVERIFY2(rig_->offerOnlySoundLine(false), qPrintable(rig_->error()));
    }
};

QTEST_GUILESS_MAIN(RealTunnelRoadsTest)
#include "real_tunnel_roads_test.moc"
