// kes_soak: the shell controller connected through the real host core and the fakes for many
// status ticks on the scaled clock, with tunnel deaths injected now and then (the fake tunnel's
// daemon killed, the exit echoes made to fail for a while), so that self-healing runs many
// times; then a disconnect. Prints the resident memory, open descriptors, heals and toasts as it
// goes, then what is left. Not a test in CI: `./kes soak [ticks]`. Exit 1 when a figure is off.
//   kes_soak [ticks]   default 1000 status ticks
#include "app/shell/shell_flows.h"
#include "app/timing.h"
#include "common/time_scale.h"
#include "tests/e2e/road_rig.h"
#include "tests/support/shell_toasts.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMap>
#include <QTimer>
#include <cstdio>
#include <unistd.h>

using kes::VpnState;
using kes::test::RoadRig;
namespace shell = kes::shell;

namespace {
// A death every this many ticks, alternating: the tunnel's daemon, then the exit echoes.
constexpr int kInjectEvery = 40;
// The echoes fail as many times in a row as it takes the exit checks to act: the heal's own
// check then passes, so the line heals instead of moving to the fallback.
constexpr int kEchoFailures = kes::timing::kExitCheckFailuresToAct;
// After warm-up (this many ticks) the resident memory may rise by less than this.
constexpr int kWarmUpTicks = 200;
constexpr long kRiseLimitKb = 2 * 1024;

long residentKb() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.value(1).toLong() * (sysconf(_SC_PAGESIZE) / 1024);
}

int openDescriptors() {
    return static_cast<int>(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size());
}

// Processes running a program from the component folder (the fake tunnel's daemon, sing-box).
QStringList componentProcesses(const QString& componentDir) {
    QStringList out;
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        if (pid.toInt() <= 0)
            continue;
        const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
        if (exe.startsWith(componentDir))
            out << pid + QLatin1Char(' ') + QFileInfo(exe).fileName();
    }
    return out;
}

void waitMs(qint64 ms) {
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(qMax<qint64>(ms, 0)), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("KES_TIME_SCALE"))
        qputenv("KES_TIME_SCALE", "0.05");
    QCoreApplication app(argc, argv);
    const QString arg = app.arguments().value(1);
    if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
        std::printf("usage: kes_soak [ticks]   (default 1000 status ticks; KES_TIME_SCALE, default 0.05)\n");
        return 0;
    }
    bool ok = true;
    const int ticks = arg.isEmpty() ? 1000 : arg.toInt(&ok);
    if (!ok || ticks < kWarmUpTicks + 1) {
        std::fprintf(stderr, "usage: kes_soak [ticks]   (more than %d)\n", kWarmUpTicks);
        return 2;
    }

    RoadRig rig(&app);
    if (!rig.ready()) {
        std::fprintf(stderr, "kes_soak: the road could not be set up\n");
        return 1;
    }
    QCoro::waitFor(shell::connect(rig.core(), "hk-1"));
    if (rig.core()->vpnState != VpnState::connected) {
        std::fprintf(stderr, "kes_soak: the first connect failed\n");
        return 1;
    }
    const qsizetype connectToasts = rig.toasts.size();

    int heals = 0, gaveUp = 0, exitChecks = 0, exitFailed = 0;
    QObject::connect(rig.shell.get(), &kes::ShellState::flowEvent, &app,
                     [&](const QString& kind, const QJsonObject& fields) {
                         if (qEnvironmentVariableIsSet("KES_SOAK_EVENTS") && kind != QLatin1String("step"))
                             std::printf("  event %s %s\n", qPrintable(kind),
                                         QJsonDocument(fields).toJson(QJsonDocument::Compact).constData());
                         if (kind == QLatin1String("heal"))
                             ++heals;
                         else if (kind == QLatin1String("heal_gave_up"))
                             ++gaveUp;
                         else if (kind == QLatin1String("exit_check")) {
                             ++exitChecks;
                             exitFailed += !fields.value(QLatin1String("passed")).toBool();
                         }
                     });
    rig.shell->start();

    const qint64 tickMs = kes::time::scaled(kes::timing::kStatusTick).count();
    std::printf("soak: %d status ticks of %lld ms, a death every %d ticks\n", ticks,
                static_cast<long long>(tickMs), kInjectEvery);
    std::printf("%8s %10s %5s %6s %8s %7s\n", "tick", "rss_kb", "fds", "heals", "gave_up", "checks");
    QElapsedTimer clock;
    clock.start();
    long warmRss = -1, maxRss = 0;
    int deaths = 0, fdsWarm = -1, fdsMax = 0;
    for (int t = 1; t <= ticks; ++t) {
        waitMs(t * tickMs - clock.elapsed());
        if (t % kInjectEvery == 0 && t + kInjectEvery / 2 <= ticks) { // the last one has time to heal
            if (++deaths % 2) {
                // A daemon killed outright cannot say its tunnel is down, so the service is told
                // (the echo then sees the caller's own address again, as after a real death).
                if (!rig.killTunnelDaemon() || !rig.dev.setTunnel(QStringLiteral("hk-1"), false))
                    std::printf("tick %d: no tunnel daemon to kill\n", t);
            } else {
                const QJsonObject fault{{"status", 500}, {"times", kEchoFailures}};
                rig.dev.fault(QStringLiteral("/api/echo"), fault);
                rig.dev.fault(QStringLiteral("/_pub/ip"), fault);
            }
        }
        const long rss = residentKb();
        const int fds = openDescriptors();
        if (t == kWarmUpTicks) {
            warmRss = rss;
            fdsWarm = fds;
        }
        if (t > kWarmUpTicks) {
            maxRss = qMax(maxRss, rss);
            fdsMax = qMax(fdsMax, fds);
        }
        if (t % 50 == 0)
            std::printf("%8d %10ld %5d %6d %8d %7d\n", t, rss, fds, heals, gaveUp, exitChecks);
        std::fflush(stdout);
    }

    // Let a heal that is under way end before the user disconnects.
    for (int i = 0; i < 200 && (rig.core()->healing || rig.core()->busy); ++i)
        waitMs(tickMs);
    QCoro::waitFor(shell::disconnect(rig.core()));
    rig.shell->stop();
    waitMs(10 * tickMs);
    const QStringList left = componentProcesses(rig.componentDir());

    QMap<QString, int> unexpected;
    const QStringList expected{kes::test::toast::kLost, kes::test::toast::kBroken};
    for (qsizetype i = connectToasts; i < rig.toasts.size(); ++i)
        if (!expected.contains(rig.toasts[i]))
            ++unexpected[rig.toasts[i]];

    const long rise = maxRss - warmRss;
    std::printf("deaths injected: %d, heals started: %d, given up: %d, exit checks: %d (%d failed)\n", deaths,
                heals, gaveUp, exitChecks, exitFailed);
    std::printf("resident memory: %ld KB after warm-up, at most %ld KB after (rise %ld KB, limit %ld KB)\n",
                warmRss, maxRss, rise, kRiseLimitKb);
    std::printf("open descriptors: %d after warm-up, at most %d after\n", fdsWarm, fdsMax);
    std::printf("after the disconnect: host %s, proxy %s, %lld component processes left%s%s\n",
                qPrintable(rig.hostStatus()), rig.proxyProcessAlive() ? "running" : "gone",
                static_cast<long long>(left.size()), left.isEmpty() ? "" : ": ", qPrintable(left.join(", ")));
    for (auto it = unexpected.begin(); it != unexpected.end(); ++it)
        std::printf("unexpected toast (%d×): %s\n", it.value(), qPrintable(it.key()));
    const bool good = rise < kRiseLimitKb && fdsMax <= fdsWarm + 4 && left.isEmpty() && gaveUp == 0 &&
                      unexpected.isEmpty() && heals >= deaths &&
                      rig.hostStatus() == QLatin1String("disconnected");
    std::printf("soak: %s\n", good ? "all figures within their limits" : "SOME FIGURE IS OFF");
    return good ? 0 : 1;
}
