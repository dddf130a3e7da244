// kes_bench: prints figures for the channel codec, a channel round trip and API calls.
// Not a test; nothing is judged.
#include "bench/benches.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    kes::bench::codecRoundTrips(10'000);
    kes::bench::channelRoundTrips(10'000);
    if (!kes::bench::apiMeCalls(1'000))
        std::printf("Api.me: skipped (the devservice did not start)\n");
    return 0;
}
