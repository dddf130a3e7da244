// fastestNode runs at every redraw of the signed-in frame: time it over a large node list with
// every node measured.
#include "bench/benches.h"
#include "bench/goal.h"
#include "bench/load_note.h"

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

// fresh: a new measurement round's measures (storage of their own), as after every round, so
//   nothing of an earlier call is reused;
// repeat: the same lines and measures every time, as the frame asks between two rounds;
// store: making the round's measures when its results arrive, in the order measured (once per
//   round, not per choice);
// maps: a list newer than its measurements, read through the text-keyed maps (once per list);
// parse: a node list arrives and is read into typed records (once per list).
enum class Mode { fresh, repeat, store, maps, parse };

struct Figure {
    double median = 0, p95 = 0, max = 0;
};

Figure time(const Case& c, const kes::NodeList& list, Mode mode, std::optional<QString>& chosen) {
    constexpr int kRounds = 200;
    std::vector<double> us;
    us.reserve(kRounds);
    const kes::LineMeasures base(list, c.pings, c.probes);
    std::vector<std::optional<double>> echoes;
    for (const QString& e : list.endpoints())
        echoes.push_back(c.pings.value(e));
    std::vector<std::optional<kes::ProbeStat>> probes;
    for (const QString& u : list.probeUrls())
        probes.push_back(c.probes.value(u));
    // Each round's measures live to the end, as the controller holds them until the next round:
    // the choice's cache lets go of the previous ones, and freeing them is not the choice's work.
    std::vector<kes::LineMeasures> rounds(kRounds, base);
    for (int i = 0; i < kRounds; ++i) {
        kes::LineMeasures& measures = rounds[static_cast<size_t>(i)];
        if (mode == Mode::fresh)
            measures.detach();
        QElapsedTimer t;
        t.start();
        switch (mode) {
        case Mode::parse: {
            const kes::NodeList parsed(c.nodes);
            us.push_back(static_cast<double>(t.nsecsElapsed()) / 1000.0);
            if (parsed.size() != list.size())
                std::abort();
            continue;
        }
        case Mode::store:
            measures = kes::LineMeasures::inListOrder(list, echoes, probes, c.pings, c.probes);
            break;
        case Mode::maps:
            measures = kes::LineMeasures(list, c.pings, c.probes);
            chosen = kes::fastestNode(list, measures, c.exclude);
            break;
        case Mode::fresh:
        case Mode::repeat:
            chosen = kes::fastestNode(list, measures, c.exclude);
            break;
        }
        us.push_back(static_cast<double>(t.nsecsElapsed()) / 1000.0);
    }
    std::sort(us.begin(), us.end());
    return {us[us.size() / 2], us[us.size() * 95 / 100], us.back()};
}

void run(const Case& c) {
    const kes::NodeList list(c.nodes);
    std::optional<QString> chosen;
    const Figure fresh = time(c, list, Mode::fresh, chosen);
    const Figure repeat = time(c, list, Mode::repeat, chosen);
    const Figure store = time(c, list, Mode::store, chosen);
    const Figure maps = time(c, list, Mode::maps, chosen);
    const Figure parse = time(c, list, Mode::parse, chosen);
    std::printf("%-38s nodes=%-5lld fresh median=%6.1f us p95=%6.1f us max=%6.1f us %s\n", c.name,
                static_cast<long long>(c.nodes.size()), fresh.median, fresh.p95, fresh.max,
                goal("fresh median under 1000 us", fresh.median < 1000).c_str());
    std::printf(
        "%-38s   repeat %.1f us | store %.1f us | through the maps %.1f us | parse %.1f us  chosen=%s %s\n",
        "", repeat.median, store.median, maps.median, parse.median, chosen ? qPrintable(*chosen) : "-",
        kNoGoal);
}
} // namespace

void lineChoiceFigures() {
    std::printf("fastestNode, 200 calls each (medians; %s); store, maps and parse happen once per round or "
                "list, not per choice\n",
                loadNote().c_str());
    run(build("probed, 20 regions, hk free", 10000, 20, true, false));
    run(build("probed, 20 regions, hk/us crowded", 10000, 20, true, true));
    run(build("ping only, 20 regions, hk/us crowded", 10000, 20, false, true));
    Case excluded = build("probed, 20 regions, exclude", 10000, 20, true, true);
    excluded.exclude = QStringLiteral("17");
    run(excluded);
    run(build("probed, 60 nodes (a typical list)", 60, 20, true, true));
}

} // namespace kes::bench
