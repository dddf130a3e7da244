// fastestNode runs at every redraw of the signed-in frame: time it over a large node list with
// every node measured.
#include "bench/benches.h"

#include "app/shell/fastest_node.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace kes::bench {

namespace {
struct Case {
    const char* name;
    QList<QJsonObject> nodes;
    kes::PingMap pings;
    kes::ProbeMap probes;
    std::optional<QString> exclude;
};

Case build(const char* name, int count, int regions, bool probed, bool crowdedPreferred) {
    static const char* const kRegions[] = {"hk", "us", "jp", "sg", "tw", "kr", "de", "uk", "fr", "nl",
                                           "ca", "au", "in", "br", "ru", "tr", "ae", "za", "mx", "ar"};
    QRandomGenerator rng(42);
    Case c{name, {}, {}, {}, std::nullopt};
    c.nodes.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString region = QString::fromLatin1(kRegions[i % regions]);
        const QString endpoint = QStringLiteral("%1%2.lines.example.net").arg(region).arg(i);
        const QString probe = QStringLiteral("https://%1/probe/262144").arg(endpoint);
        double load = rng.bounded(100) / 100.0;
        if (crowdedPreferred && (region == QLatin1String("hk") || region == QLatin1String("us")))
            load = 0.9;
        QJsonObject node{{QStringLiteral("id"), QString::number(i)},
                         {QStringLiteral("name"), QStringLiteral("Line %1").arg(i)},
                         {QStringLiteral("endpoint"), endpoint},
                         {QStringLiteral("load"), load}};
        if (probed)
            node.insert(QStringLiteral("probe"), probe);
        c.nodes.append(node);
        c.pings.insert(endpoint, 1.0 + rng.bounded(400));
        if (probed)
            c.probes.insert(probe,
                            kes::ProbeStat{rng.bounded(500) / 10.0, 5 + static_cast<int>(rng.bounded(600))});
    }
    return c;
}

// cold: the node list changed before every call (a fresh copy), so nothing is reused;
// measured: the same lines with fresh measurement maps, as after every measurement round;
// redraw: the same containers every time, as the frame asks between two measurements.
enum class Mode { cold, measured, redraw };
const char* nameOf(Mode m) {
    return m == Mode::cold ? "cold" : m == Mode::measured ? "measured" : "redraw";
}

void run(const Case& c, Mode mode) {
    constexpr int kRounds = 200;
    std::vector<double> us;
    us.reserve(kRounds);
    std::optional<QString> chosen;
    for (int i = 0; i < kRounds; ++i) {
        QList<QJsonObject> nodes = c.nodes;
        kes::PingMap pings = c.pings;
        kes::ProbeMap probes = c.probes;
        if (mode == Mode::cold)
            nodes.detach();
        if (mode != Mode::redraw) {
            pings.detach();
            probes.detach();
        }
        QElapsedTimer t;
        t.start();
        chosen = kes::fastestNode(nodes, pings, probes, c.exclude);
        us.push_back(static_cast<double>(t.nsecsElapsed()) / 1000.0);
    }
    std::sort(us.begin(), us.end());
    std::printf("%-40s %-8s nodes=%-5lld median=%8.1f us  p95=%8.1f us  max=%8.1f us  chosen=%s\n", c.name,
                nameOf(mode), static_cast<long long>(c.nodes.size()), us[us.size() / 2],
                us[us.size() * 95 / 100], us.back(), chosen ? qPrintable(*chosen) : "-");
}

void run(const Case& c) {
    for (const Mode mode : {Mode::cold, Mode::measured, Mode::redraw})
        run(c, mode);
}
} // namespace

void lineChoiceFigures() {
    std::printf("fastestNode, 200 calls each (goal: under 1000 us per call)\n");
    run(build("probed, 20 regions, hk free", 10000, 20, true, false));
    run(build("probed, 20 regions, hk/us crowded", 10000, 20, true, true));
    run(build("ping only, 20 regions, hk/us crowded", 10000, 20, false, true));
    Case excluded = build("probed, 20 regions, exclude", 10000, 20, true, true);
    excluded.exclude = QStringLiteral("17");
    run(excluded);
    run(build("probed, 60 nodes (a typical list)", 60, 20, true, true));
}

} // namespace kes::bench
