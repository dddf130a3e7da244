// fastestNode runs at every redraw of the signed-in frame: time it over a large node list with
// every node measured.
#include "bench/benches.h"
#include "bench/goal.h"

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

// parse: a node list arrives and is read into typed records (once per list);
// fresh: the same lines with fresh measurement maps, as after every measurement round, so
//   nothing of an earlier call is reused;
// repeat: the same containers every time, as the frame asks between two measurements.
enum class Mode { parse, fresh, repeat };
const char* nameOf(Mode m) {
    return m == Mode::parse ? "parse" : m == Mode::fresh ? "fresh" : "repeat";
}

struct Figure {
    double median = 0, p95 = 0, max = 0;
};

Figure time(const Case& c, const kes::NodeList& list, Mode mode, std::optional<QString>& chosen) {
    constexpr int kRounds = 200;
    std::vector<double> us;
    us.reserve(kRounds);
    // Each round's maps live to the end, as the controller holds them until the next round: the
    // choice's cache lets go of the previous ones, and freeing them is not the choice's work.
    std::vector<std::pair<kes::PingMap, kes::ProbeMap>> rounds(kRounds);
    for (int i = 0; i < kRounds; ++i) {
        kes::PingMap& pings = rounds[static_cast<size_t>(i)].first = c.pings;
        kes::ProbeMap& probes = rounds[static_cast<size_t>(i)].second = c.probes;
        if (mode == Mode::fresh) {
            pings.detach();
            probes.detach();
        }
        QElapsedTimer t;
        t.start();
        if (mode == Mode::parse) {
            const kes::NodeList parsed(c.nodes);
            us.push_back(static_cast<double>(t.nsecsElapsed()) / 1000.0);
            if (parsed.size() != list.size())
                std::abort();
            continue;
        }
        chosen = kes::fastestNode(list, pings, probes, c.exclude);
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
    const Figure parse = time(c, list, Mode::parse, chosen);
    std::printf("%-38s nodes=%-5lld %s median=%7.1f us p95=%7.1f us | %s median=%6.1f us | %s median=%7.1f us"
                "  chosen=%s %s\n",
                c.name, static_cast<long long>(c.nodes.size()), nameOf(Mode::fresh), fresh.median, fresh.p95,
                nameOf(Mode::repeat), repeat.median, nameOf(Mode::parse), parse.median,
                chosen ? qPrintable(*chosen) : "-", goal("fresh under 1000 us", fresh.median < 1000).c_str());
}
} // namespace

void lineChoiceFigures() {
    std::printf("fastestNode, 200 calls each; parse: reading the list "
                "into typed records, once when it arrives\n");
    run(build("probed, 20 regions, hk free", 10000, 20, true, false));
    run(build("probed, 20 regions, hk/us crowded", 10000, 20, true, true));
    run(build("ping only, 20 regions, hk/us crowded", 10000, 20, false, true));
    Case excluded = build("probed, 20 regions, exclude", 10000, 20, true, true);
    excluded.exclude = QStringLiteral("17");
    run(excluded);
    run(build("probed, 60 nodes (a typical list)", 60, 20, true, true));
}

} // namespace kes::bench
