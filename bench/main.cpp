// kes_bench: prints figures for the channel codec, a channel round trip, API calls, the two large
// downloads and line measurement ("kes_bench download" or "kes_bench lines" for one of them).
// Not a test: each figure's line ends with its goal and whether this run met it; the exit code
// says only whether the benches could run.
#include "bench/benches.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

namespace {
const char* const kUsage =
    "usage: kes_bench [download|lines]\n"
    "  (none)    every bench: codec, channel, Api.me, downloads, line choice and measurement\n"
    "  download  component download vs curl -o, update download vs curl && md5sum, MD5 vs md5sum, memory\n"
    "  lines   fastestNode over 10,000 nodes; 50 loopback pings\n";
constexpr int kComponentRounds = 10;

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
    if (args.size() > 1 ||
        (!what.isEmpty() && what != QLatin1String("download") && what != QLatin1String("lines"))) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (what == QLatin1String("download")) {
        downloadFigures();
        return 0;
    }
    if (what == QLatin1String("lines")) {
        kes::bench::lineChoiceFigures();
        if (!kes::bench::lineMeasurementFigures(50))
            std::printf("measureLines: some loopback endpoints gave no echo (is ping there?)\n");
        return 0;
    }
    kes::bench::codecRoundTrips(10'000);
    kes::bench::channelRoundTrips(10'000);
    if (!kes::bench::apiMeCalls(1'000))
        std::printf("Api.me: skipped (the devservice did not start)\n");
    downloadFigures();
    kes::bench::lineChoiceFigures();
    if (!kes::bench::lineMeasurementFigures(50))
        std::printf("measureLines: some loopback endpoints gave no echo (is ping there?)\n");
    return 0;
}
