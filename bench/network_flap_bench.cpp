// How soon a kept connection is whole again after the machine's link comes back, in the
// real-tunnel rig (run it through tests/e2e/netns_rig.sh, as root): kesctl watch holds the
// connection through wireguard-go, the client's veth goes down (5 s unless told) and comes up with its
// default route, and the figure is the time from "up" to the shell's "connected" after the
// reconnect, the exit then checked through the node. Real time: no KES_TIME_SCALE.
//
//   tests/e2e/netns_rig.sh build/dev/bench/kes_network_flap_bench [rounds [seconds down]]
#include "tests/e2e/tunnel_rig.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <algorithm>
#include <cstdio>

using kes::test::TunnelRig;

namespace {
constexpr int kEventLimitMs = 60000;

QString field(const QJsonObject& o, const char* name) {
    return o.value(QLatin1String(name)).toString();
}
bool settled(const QJsonObject& l) {
    return field(l, "state") == QLatin1String("connected") && l.value("keepConnected").toBool() &&
           !l.value("busy").toBool() && !l.value("healing").toBool();
}
bool fail(const char* what, const TunnelRig& rig) {
    std::fprintf(stderr, "network flap: %s %s\n", what, qPrintable(rig.error()));
    return false;
}

bool run(int rounds, int downMs) {
    TunnelRig rig;
    if (!rig.start() || !rig.offerOnlySoundLine(true) || !rig.startNode())
        return fail("the rig did not start:", rig);
    if (rig.kesctl({QStringLiteral("connect"), QStringLiteral("wg-1")}).exitCode != 0)
        return fail("the first connect failed", rig);
    std::unique_ptr<QProcess> watch = rig.startKesctl({QStringLiteral("watch"), QStringLiteral("0")});
    QList<QJsonObject> seen;
    if (!kes::test::readJsonLinesUntil(*watch, seen, settled, kEventLimitMs))
        return fail("kesctl watch did not see the connection", rig);
    QList<qint64> figures[2]; // the tunnel outlived the outage; the node forgot it meanwhile
    for (int round = 0; round < 2 * rounds; ++round) {
        const bool forgotten = round % 2 == 1;
        if (!rig.setClientLink(false))
            return fail("link down:", rig);
        QElapsedTimer down;
        down.start();
        if (forgotten) {
            rig.stopNode();
            if (!rig.startNode())
                return fail("the node did not start again:", rig);
        }
        QThread::msleep(static_cast<unsigned long>(std::max<qint64>(0, downMs - down.elapsed())));
        seen.clear();
        while (watch->canReadLine() || watch->waitForReadyRead(0))
            seen << QJsonDocument::fromJson(watch->readLine()).object();
        const QList<QJsonObject> whileDown = seen;
        const bool brokeMeanwhile = std::any_of(seen.begin(), seen.end(), [](const QJsonObject& l) {
            return field(l, "event") == QLatin1String("heal");
        });
        if (!rig.setClientLink(true))
            return fail("link up:", rig);
        QElapsedTimer sinceUp;
        sinceUp.start();
        seen.clear();
        // Whole again: a reconnect is done, or the check on the host's word found the tunnel
        // carrying (it outlived the outage); either way it is proved through the node below.
        const auto whole = [](const QJsonObject& l) {
            return field(l, "event") == QLatin1String("connected") ||
                   (field(l, "event") == QLatin1String("resume_check") && l.value("passed").toBool());
        };
        if (!kes::test::readJsonLinesUntil(*watch, seen, whole, kEventLimitMs)) {
            for (const QJsonObject& l : whileDown + seen)
                std::fprintf(stderr, "%s\n", QJsonDocument(l).toJson(QJsonDocument::Compact).constData());
            return fail("the connection was not whole again after the link came back", rig);
        }
        const qint64 ms = sinceUp.elapsed();
        const bool reconnected = field(seen.last(), "event") == QLatin1String("connected");
        // (a connection that never left the connected state prints no new state)
        if (reconnected && !kes::test::readJsonLinesUntil(*watch, seen, settled, kEventLimitMs))
            return fail("the reconnect did not settle", rig);
        const kes::test::KesctlRun s = rig.kesctl({QStringLiteral("status")});
        const bool through = field(s.last(), "exit_ip") == TunnelRig::exitAddress();
        std::printf(
            "round %d, %s: link up to connected and checked %lld ms (%s; healing began while down: %s; "
            "exit %s)\n",
            round / 2 + 1, forgotten ? "the node forgot the tunnel" : "link only", static_cast<long long>(ms),
            reconnected ? "reconnected" : "the tunnel outlived it", brokeMeanwhile ? "yes" : "no",
            through ? "through the node" : "NOT through the node");
        std::fflush(stdout);
        if (!through)
            return fail("the healed connection does not leave through the node", rig);
        figures[forgotten ? 1 : 0] << ms;
    }
    watch->terminate();
    watch->waitForFinished(kEventLimitMs);
    rig.kesctl({QStringLiteral("disconnect")});
    const char* kinds[2] = {"link only", "the node forgot the tunnel meanwhile"};
    for (int k = 0; k < 2; ++k) {
        QList<qint64>& f = figures[k];
        std::sort(f.begin(), f.end());
        std::printf(
            "network flap (down %d s, then up; %s): link up to connected and checked, median of %d: %lld ms "
            "(fastest %lld, slowest %lld; goal under 5000)\n",
            downMs / 1000, kinds[k], static_cast<int>(f.size()), static_cast<long long>(f[f.size() / 2]),
            static_cast<long long>(f.first()), static_cast<long long>(f.last()));
    }
    return true;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (const QString why = TunnelRig::unavailable(); !why.isEmpty()) {
        std::printf("network flap: skipped: %s\n", qPrintable(why));
        return 0;
    }
    const int rounds = argc > 1 ? std::max(1, QString::fromLocal8Bit(argv[1]).toInt()) : 5;
    const int downSeconds = argc > 2 ? std::max(1, QString::fromLocal8Bit(argv[2]).toInt()) : 5;
    return run(rounds, downSeconds * 1000) ? 0 : 1;
}
