// kes_bench: prints figures for the channel codec, a channel round trip, API calls, the two large
// downloads and line measurement ("kes_bench download" or "kes_bench lines" for one of them;
// "kes_bench pings" for how many ping processes at once measure many lines soundly).
// Not a test: each figure's line ends with its goal and whether this run met it; the exit code
// says only whether the benches could run.
#include "bench/benches.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

namespace {
const char* const kUsage =
    "usage: kes_bench [download|lines|pings]\n"
    "  (none)    every bench: codec, channel, Api.me, downloads, line choice and measurement\n"
    "  download  component download vs curl -o, update download vs curl && md5sum, MD5 vs md5sum, memory\n"
    "  lines     fastestNode over 10,000 nodes; measuring 50, 500 and 3,000 loopback lines (~2 min)\n"
    "  pings     3,000 loopback lines pinged with 32 to 3,000 ping processes at once (~7 min)\n";
constexpr int kComponentRounds = 10;

void measurementFigures(const QList<int>& counts) {
    for (const int count : counts)
        if (!kes::bench::lineMeasurementFigures(count))
            std::printf(
                "measureLines: some loopback endpoints gave no echo (is ping there? too many at once?)\n");
}

void downloadFigures() {
    if (!kes::bench::componentFigures(kComponentRounds))
        std::printf("component download: skipped (the devservice or curl did not run)\n");
    if (!kes::bench::updateFigures())
        std::printf("update: skipped (the devservice, curl or md5sum did not run)\n");
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString what = args.value(0);
    if (what == QLatin1String("--help") || what == QLatin1String("-h") || what == QLatin1String("help")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (args.size() > 1 || (!what.isEmpty() && what != QLatin1String("download") &&
                            what != QLatin1String("lines") && what != QLatin1String("pings"))) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (what == QLatin1String("download")) {
        downloadFigures();
        return 0;
    }
    if (what == QLatin1String("lines")) {
        kes::bench::lineChoiceFigures();
        measurementFigures({50, 500, 3000});
        return 0;
    }
    if (what == QLatin1String("pings")) {
        kes::bench::pingBoundFigures(3000, {32, 64, 128, 256, 512, 1024, 3000});
        return 0;
    }
    kes::bench::codecRoundTrips(10'000);
    kes::bench::channelRoundTrips(10'000);
    if (!kes::bench::apiMeCalls(1'000))
        std::printf("Api.me: skipped (the devservice did not start)\n");
    downloadFigures();
    kes::bench::lineChoiceFigures();
    measurementFigures({50});
    return 0;
}
