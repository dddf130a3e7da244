// kes_bench: prints figures for the channel codec, a channel round trip, API calls, updates and
// line measurement ("kes_bench lines" for the last alone).
// Not a test; nothing is judged.
#include "bench/benches.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (app.arguments().value(1) == QLatin1String("update")) {
        if (!kes::bench::updateFigures())
            std::printf("update: skipped (the devservice, curl or md5sum did not run)\n");
        return 0;
    }
    if (app.arguments().value(1) == QLatin1String("lines")) {
        kes::bench::lineChoiceFigures();
        if (!kes::bench::lineMeasurementFigures(50))
            std::printf("measureLines: some loopback endpoints gave no echo (is ping there?)\n");
        return 0;
    }
    kes::bench::codecRoundTrips(10'000);
    kes::bench::channelRoundTrips(10'000);
    if (!kes::bench::apiMeCalls(1'000))
        std::printf("Api.me: skipped (the devservice did not start)\n");
    if (!kes::bench::updateFigures())
        std::printf("update: skipped (the devservice, curl or md5sum did not run)\n");
    kes::bench::lineChoiceFigures();
    if (!kes::bench::lineMeasurementFigures(50))
        std::printf("measureLines: some loopback endpoints gave no echo (is ping there?)\n");
    return 0;
}
