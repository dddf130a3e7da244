// One measurement of many lines whose endpoints are loopback addresses: the real ping program
// for each, all at once. Prints the wall time and how many ping processes ran at the same time.
#include "bench/benches.h"
#include "bench/goal.h"

#include "app/shell/line_measurement.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <cstdio>
#include <cstdlib>

namespace kes::bench {

namespace {
int running = 0;
int mostAtOnce = 0;
int started = 0;

QCoro::Task<std::optional<kes::ProcessOutput>> counted(QString program, QStringList arguments,
                                                       std::chrono::milliseconds limit) {
    ++started;
    mostAtOnce = std::max(mostAtOnce, ++running);
    const std::optional<kes::ProcessOutput> out =
        co_await kes::systemProcessRunner()(std::move(program), std::move(arguments), limit);
    --running;
    co_return out;
}
} // namespace

bool lineMeasurementFigures(int count) {
    QList<QJsonObject> nodes;
    for (int i = 0; i < count; ++i)
        nodes.append(
            QJsonObject{{QStringLiteral("id"), QString::number(i)},
                        {QStringLiteral("endpoint"), QStringLiteral("127.0.0.%1").arg(1 + i % 250)}});
    running = mostAtOnce = started = 0;
    QElapsedTimer clock;
    clock.start();
    const kes::LineMeasurement m = QCoro::waitFor(kes::measureLines(nodes, &counted));
    const qint64 wall = clock.elapsed();
    int answered = 0;
    double sum = 0;
    for (const auto& v : m.pings)
        if (v) {
            ++answered;
            sum += *v;
        }
    std::printf(
        "measureLines: %d loopback endpoints, wall %lld ms %s, ping processes started %d, "
        "at once %d, answered %d, mean %.2f ms\n",
        count, static_cast<long long>(wall), goal("<= 4600 ms", wall <= 4600).c_str(), started, mostAtOnce,
        answered, answered ? sum / answered : 0.0);
    std::fflush(stdout);
    return answered == count;
}

} // namespace kes::bench
