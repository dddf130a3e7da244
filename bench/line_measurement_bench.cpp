// Line measurement of many lines whose endpoints are distinct loopback addresses (127.x.y.z),
// with the real ping program: the wall time, how many ping processes ran at once, the most
// descriptors the process held, and the share of lines reported unreachable. Every loopback
// address answers, so every line without a figure is a false "unreachable".
#include "bench/benches.h"
#include "bench/goal.h"

#include "app/services/ping.h"
#include "app/shell/line_measurement.h"
#include "app/timing.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace kes::bench {

namespace {
int running = 0;
int mostAtOnce = 0;
int started = 0;
qsizetype mostDescriptors = 0;

qsizetype openDescriptors() {
    return QDir(QStringLiteral("/proc/self/fd"))
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
        .size();
}

QCoro::Task<std::optional<kes::ProcessOutput>> counted(QString program, QStringList arguments,
                                                       std::chrono::milliseconds limit) {
    ++started;
    mostAtOnce = std::max(mostAtOnce, ++running);
    // sampled as processes start (at every 16th: listing thousands of descriptors at each of
    // thousands of starts would itself be the load)
    if (started % 16 == 1)
        mostDescriptors = std::max(mostDescriptors, openDescriptors());
    const std::optional<kes::ProcessOutput> out =
        co_await kes::systemProcessRunner()(std::move(program), std::move(arguments), limit);
    --running;
    co_return out;
}

// Line i's endpoint: 127.0.0.1 upwards, one address each, never repeated below 16 M lines.
QString loopbackAddress(int i) {
    const int n = i + 1;
    return QStringLiteral("127.%1.%2.%3").arg(n >> 16 & 0xff).arg(n >> 8 & 0xff).arg(n & 0xff);
}

QList<QJsonObject> loopbackLines(int count) {
    QList<QJsonObject> nodes;
    for (int i = 0; i < count; ++i)
        nodes.append(QJsonObject{{QStringLiteral("id"), QString::number(i)},
                                 {QStringLiteral("endpoint"), loopbackAddress(i)}});
    return nodes;
}

struct Figures {
    qint64 wallMs = 0;
    int unreachable = 0;
};

// One run; `atOnce` 0 measures the product's own path (measureLines), else Ping::many with
// that bound.
Figures measure(int count, int atOnce) {
    const QList<QJsonObject> nodes = loopbackLines(count);
    running = mostAtOnce = started = 0;
    mostDescriptors = openDescriptors();
    QElapsedTimer clock;
    clock.start();
    const kes::PingMap pings =
        atOnce == 0 ? QCoro::waitFor(kes::measureLines(nodes, &counted)).pings
                    : QCoro::waitFor(kes::Ping::many(kes::pingHostsOf(nodes), &counted, atOnce));
    Figures f;
    f.wallMs = clock.elapsed();
    for (const QJsonObject& n : nodes) {
        const auto it = pings.constFind(n.value(QLatin1String("endpoint")).toString());
        if (it == pings.cend() || !*it)
            ++f.unreachable;
    }
    return f;
}
} // namespace

bool lineMeasurementFigures(int count) {
    const Figures f = measure(count, 0);
    // Each ping process ends within its limit, and they run in rounds of Ping::kAtOnce.
    const qint64 rounds = (count + kes::Ping::kAtOnce - 1) / kes::Ping::kAtOnce;
    const qint64 limit = rounds * kes::timing::kPingProcess.count() + 100;
    std::printf("measureLines: %d loopback lines, wall %lld ms %s, ping processes started %d, at once %d "
                "(bound %d), descriptors at most %lld, unreachable %d = %.1f %% %s\n",
                count, static_cast<long long>(f.wallMs),
                goal("<= " + std::to_string(limit) + " ms", f.wallMs <= limit).c_str(), started, mostAtOnce,
                kes::Ping::kAtOnce, static_cast<long long>(mostDescriptors), f.unreachable,
                100.0 * f.unreachable / std::max(count, 1), goal("0 %", f.unreachable == 0).c_str());
    std::fflush(stdout);
    return f.unreachable == 0;
}

void pingBoundFigures(int count, const QList<int>& bounds) {
    for (const int bound : bounds) {
        const Figures f = measure(count, bound);
        std::printf("Ping::many: %d loopback lines, at most %d at once: wall %lld ms, descriptors at most "
                    "%lld, unreachable %d = %.1f %% %s\n",
                    count, bound, static_cast<long long>(f.wallMs), static_cast<long long>(mostDescriptors),
                    f.unreachable, 100.0 * f.unreachable / std::max(count, 1), kNoGoal);
        std::fflush(stdout);
    }
}

} // namespace kes::bench
