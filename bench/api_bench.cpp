#include "bench/benches.h"
#include "bench/figures.h"

#include "app/services/api.h"
#include "app/services/store.h"
#include "tests/support/dev_service.h"

#include <QCoroTask>
#include <QTemporaryDir>
#include <cstdio>

namespace kes::bench {

namespace {
QCoro::Task<void> meCalls(int runs, Samples& samples, int& failures) {
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        const auto me = co_await Api::me();
        samples.add(Clock::now() - t0);
        if (!me)
            ++failures;
    }
}
} // namespace

// Api.me over HTTPS to a devservice on loopback, all on the one shared client, so after the first
// call every request reuses the open TLS connection.
bool apiMeCalls(int runs) {
    QTemporaryDir home; // the bench's own preferences
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    test::DevService service;
    if (!service.start()) {
        std::fprintf(stderr, "devservice: %s\n", qPrintable(service.lastError()));
        return false;
    }
    Store::setToken(service.login());
    Samples warm;
    int failures = 0;
    QCoro::waitFor(meCalls(1, warm, failures)); // TLS handshake and the connection itself
    Samples samples;
    samples.reserve(static_cast<std::size_t>(runs));
    const auto start = Clock::now();
    QCoro::waitFor(meCalls(runs, samples, failures));
    samples.print("Api.me over HTTPS to the devservice, one connection", Clock::now() - start);
    if (failures)
        std::printf("  %d calls failed\n", failures);
    return true;
}

} // namespace kes::bench
