// A stress road through the real root, offscreen, against the devservice (its default lines:
// tunnels, a fallback, a proxy-only line) and the real host core on the stand-in: rounds of
// connects (the one tap, or a line picked), tab switches, disconnects and closes of the window
// (then a start again, as the next run of the client), in a seeded random order with short
// random gaps, so that each lands in the middle of what the ones before it started.
//
// Closing the real window ends the process: its flows stop wherever they are, and only the
// host's call in progress completes. What the next start finds must therefore be right at every
// moment, not only once a flow has ended: a tunnel of ours runs only for the stored line, or
// with no line stored (the next start then takes it down). That is sampled all along the road.
// After each round, once the flows are over, what the frame shows must be what runs.
//
// KES_STRESS_SEED and KES_STRESS_ROUNDS change the road (default 19 and 200).
#include "app/services/store.h"
#include "app/services/vpn.h"
#include "app/services/vpn_channel.h"
#include "app/shell/shell_state.h"
#include "host/core/system_proxy.h"
#include "host/platform/posix/service_record.h"
#include "host/platform/posix/standin_paths.h"
#include "tests/support/view_rig.h"

#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <csignal>
#include <functional>

using kes::ShellState;
using kes::VpnState;
using kes::test::ViewRig;

namespace {

const std::string kTunnelService = "WireGuardTunnel$kestrel";

// The stand-in's tunnel service as it is: whether its daemon lives, and for which line it runs
// (from the "# kes-dev-report" URL of its stored configuration; "" while that is not known).
struct Tunnel {
    bool runs = false;
    QString node;
};

Tunnel tunnelNow() {
    const auto record = kes::host::standin::readServiceRecord(kTunnelService);
    if (!record || record->pid <= 0 || ::kill(record->pid, 0) != 0)
        return {};
    Tunnel t{true, {}};
    QFile conf(QString::fromStdString(kes::host::standin::serviceFile(kTunnelService) + ".conf"));
    if (!conf.open(QIODevice::ReadOnly))
        return t;
    for (const QByteArray& line : conf.readAll().split('\n'))
        if (line.startsWith("# kes-dev-report = "))
            t.node = QUrl::fromPercentEncoding(line.mid(line.lastIndexOf('/') + 1).trimmed());
    return t;
}

QString text(const std::optional<QString>& v) {
    return v ? *v : QStringLiteral("(none)");
}

// What the next start would make of this moment: the stored line, and the tunnel it would adopt
// (or take down, with no line stored). Empty when that is right.
QString nextStartWrong() {
    const Tunnel t = tunnelNow();
    const std::optional<QString> stored = kes::Store::currentNode();
    if (t.runs && !t.node.isEmpty() && stored && *stored != t.node)
        return QStringLiteral("the tunnel of %1 runs while the stored line is %2").arg(t.node, *stored);
    return {};
}

bool proxyRunning() {
    const auto answer =
        QCoro::waitFor(kes::vpnChannel().invoke(kes::vpn::call::plain(kes::vpn::Method::ProxyRunning)));
    return kes::vpn::isTrue(answer);
}

// What the frame shows against what runs, once no flow runs. Empty when they agree.
QString shownWrong(ShellState& s) {
    const Tunnel t = tunnelNow();
    const bool proxy = proxyRunning();
    kes::host::Platform& platform = kes::host::systemPlatform();
    const bool systemProxy =
        kes::host::systemProxyEnabled(platform) && kes::host::systemProxyIsOurs(platform);
    const std::optional<QString> stored = kes::Store::currentNode();
    const QString world = QStringLiteral("tunnel %1%2, proxy %3, system proxy %4, stored line %5")
                              .arg(t.runs ? QStringLiteral("of ") + t.node : QStringLiteral("none"))
                              .arg(t.runs && t.node.isEmpty() ? QStringLiteral("?") : QString())
                              .arg(proxy)
                              .arg(systemProxy)
                              .arg(text(stored));
    switch (s.vpnState()) {
    case VpnState::disconnected:
        if (t.runs || proxy || systemProxy)
            return QStringLiteral("shown disconnected: ") + world;
        return {};
    case VpnState::connected:
        if (!t.runs && !proxy)
            return QStringLiteral("shown connected to %1: ").arg(s.currentId()) + world;
        if (t.runs && !t.node.isEmpty() && t.node != s.currentId() && !s.viaProxy())
            return QStringLiteral("shown connected to %1: ").arg(s.currentId()) + world;
        if (stored != s.currentId())
            return QStringLiteral("shown connected to %1: ").arg(s.currentId()) + world;
        return {};
    default:
        return QStringLiteral("still %1 with no flow running: ").arg(int(s.vpnState())) + world;
    }
}

int envInt(const char* name, int fallback) {
    bool ok = false;
    const int v = qEnvironmentVariableIntValue(name, &ok);
    return ok && v > 0 ? v : fallback;
}

} // namespace

// Runs the event loop until `done` holds or `ms` pass, looking every millisecond. (QTest's waits
// sleep up to 10 ms at a time between their looks, and every flow stands still meanwhile.)
bool runUntil(const std::function<bool()>& done, int ms) {
    if (done())
        return true;
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer look;
    look.setInterval(1);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done() || clock.elapsed() >= ms)
            loop.quit();
    });
    look.start();
    loop.exec();
    return done();
}

void runFor(int ms) {
    QElapsedTimer clock;
    clock.start();
    runUntil([&] { return clock.elapsed() >= ms; }, ms);
}

// A tap at the item's centre, as the user's; a row of a list that lies partly below the window
// is not tapped.
bool tap(ViewRig& rig, const QString& objectName) {
    QQuickItem* item = rig.item(objectName);
    if (!item || !item->isVisible())
        return false;
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    if (!QRectF(QPointF(0, 0), rig.window.size()).contains(centre))
        return false;
    QTest::mouseClick(&rig.window, Qt::LeftButton, {}, centre.toPoint());
    return true;
}

bool showPage(ViewRig& rig, kes::Page page) {
    ShellState* s = rig.shell();
    return s && (s->tab() == page || tap(rig, QStringLiteral("nav%1").arg(int(page))));
}

bool frameUp(ViewRig& rig) {
    return runUntil(
        [&] { return rig.shell() && rig.shell()->lines()->rowCount() > 0 && !rig.shell()->busy(); }, 15000);
}

class StressRoadTest : public QObject {
    Q_OBJECT
    QTemporaryDir fakePing_;

    // A ping that answers at once: the measurements only choose lines here.
    bool writeFakePing() {
        QFile f(fakePing_.filePath(QStringLiteral("ping")));
        if (!f.open(QIODevice::WriteOnly))
            return false;
        f.write("#!/bin/sh\necho '64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=3.0 ms'\n");
        f.close();
        return f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

  private slots:
    void connectSwitchDisconnectCloseInRandomOrder() {
        QVERIFY(writeFakePing());
        kes::test::ViewRigOptions options;
        options.fakePingDir = fakePing_.path();
        ViewRig rig(options);
        QVERIFY(rig.ready());
        QVERIFY(rig.storeDemoToken());
        QVERIFY(rig.load());
        QVERIFY(frameUp(rig));

        const int seed = envInt("KES_STRESS_SEED", 19);
        const int rounds = envInt("KES_STRESS_ROUNDS", 200);
        qInfo("stress road: seed %d, %d rounds", seed, rounds);
        QRandomGenerator rng(static_cast<quint32>(seed));
        QStringList done; // this round's actions, for the failure message

        // Sampled all along, between the flows' own steps.
        QString firstWrong;
        QTimer sampler;
        sampler.setInterval(1);
        connect(&sampler, &QTimer::timeout, this, [&] {
            if (!firstWrong.isEmpty())
                return;
            const QString wrong = nextStartWrong();
            if (!wrong.isEmpty())
                firstWrong = wrong + QStringLiteral(" (after ") + done.join(QStringLiteral(", ")) + u')';
        });
        sampler.start();

        const QStringList lines{"hk-1", "hk-2", "us-1", "jp-1", "lo-1", "lo-3", "tcp-1"};
        int connects = 0, closes = 0, switches = 0, disconnects = 0;
        QElapsedTimer clock;
        clock.start();
        for (int round = 0; round < rounds; ++round) {
            done.clear();
            const int actions = 1 + static_cast<int>(rng.bounded(3));
            for (int a = 0; a < actions; ++a) {
                const quint32 pick = rng.bounded(100);
                if (pick < 30) { // the one tap, on the home page
                    if (showPage(rig, kes::Page::Home) && rig.shell()->vpnState() != VpnState::connected &&
                        tap(rig, QStringLiteral("connectButton"))) {
                        done << QStringLiteral("connect");
                        ++connects;
                    }
                } else if (pick < 45) { // a line picked on the lines page, now and then automatic again
                    if (!showPage(rig, kes::Page::Lines)) {
                    } else if (rng.bounded(6) == 0) {
                        if (tap(rig, QStringLiteral("autoLine")))
                            done << QStringLiteral("automatic");
                    } else {
                        const QString line = lines[static_cast<qsizetype>(rng.bounded(lines.size()))];
                        if (tap(rig, QStringLiteral("line_") + line)) {
                            done << QStringLiteral("pick ") + line;
                            ++connects;
                        }
                    }
                } else if (pick < 65) {
                    const int tab = static_cast<int>(rng.bounded(kes::kPageCount));
                    if (tap(rig, QStringLiteral("nav%1").arg(tab))) {
                        done << QStringLiteral("tab %1").arg(tab);
                        ++switches;
                    }
                } else if (pick < 94) {
                    if (showPage(rig, kes::Page::Home) && rig.shell()->vpnState() == VpnState::connected &&
                        tap(rig, QStringLiteral("connectButton"))) {
                        done << QStringLiteral("disconnect");
                        ++disconnects;
                    }
                } else { // the window closes, whatever runs; the client starts again
                    done << QStringLiteral("close");
                    ++closes;
                    rig.unload();
                    QVERIFY2(rig.load(), qPrintable(done.join(", ")));
                    QVERIFY2(frameUp(rig), qPrintable(done.join(", ")));
                }
                runFor(static_cast<int>(rng.bounded(30)));
            }

            // The round is over once no flow runs; then the frame must show what runs.
            QVERIFY2(
                runUntil(
                    [&] {
                        ShellState* s = rig.shell();
                        return s && !s->busy() && !s->healing();
                    },
                    30000),
                qPrintable(
                    QStringLiteral("round %1: a flow never ended (%2)").arg(round).arg(done.join(", "))));
            QString wrong;
            runUntil(
                [&] {
                    wrong = shownWrong(*rig.shell());
                    return wrong.isEmpty(); // what the host's stop leaves settles within the poll
                },
                3000);
            QVERIFY2(wrong.isEmpty(),
                     qPrintable(QStringLiteral("round %1 (%2): %3").arg(round).arg(done.join(", "), wrong)));
            QVERIFY2(firstWrong.isEmpty(),
                     qPrintable(QStringLiteral("round %1: %2").arg(round).arg(firstWrong)));
        }
        sampler.stop();
        qInfo("stress road: %d rounds in %lld ms: %d connects, %d disconnects, %d tab switches, %d closes",
              rounds, static_cast<long long>(clock.elapsed()), connects, disconnects, switches, closes);
        // the road went where it was meant to
        QVERIFY(connects > rounds / 4 && disconnects > rounds / 10 && closes > rounds / 40);
    }
};

QTEST_MAIN(StressRoadTest)
#include "stress_road_test.moc"
