#include "bench/benches.h"
#include "bench/figures.h"
#include "bench/messages.h"

#include "app/services/method_channel.h"
#include "app/services/qt_poster.h"
#include "channel/in_process_messenger.h"

#include <QCoroTask>
#include <QObject>
#include <cstdio>

namespace kes::bench {

namespace {
QCoro::Task<void> statusCalls(MethodChannel& channel, int runs, Samples& samples, int& failures) {
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        const auto answer = co_await channel.invoke("status");
        samples.add(Clock::now() - t0);
        if (!answer || !answer->isSuccess())
            ++failures;
    }
}
} // namespace

// "status" from the UI thread to a handler on the platform thread and back, through the real
// messenger and method channel (encode, hand-over, decode, answer, hand-back, decode).
void channelRoundTrips(int runs) {
    QObject context;
    InProcessMessenger messenger(qtPoster(&context));
    const Bytes status = encodeAnswer(statusAnswer());
    messenger.setHandler("kestrel/vpn", [&status](const Bytes& message, ReplyFn reply) {
        const auto call = decodeCall(message);
        reply(call && call->method == "status" ? status : encodeAnswer(Answer::notImplemented()));
    });
    MethodChannel channel(&messenger, "kestrel/vpn");
    Samples warm;
    int failures = 0;
    QCoro::waitFor(statusCalls(channel, 200, warm, failures));
    Samples samples;
    samples.reserve(static_cast<std::size_t>(runs));
    const auto start = Clock::now();
    QCoro::waitFor(statusCalls(channel, runs, samples, failures));
    samples.print("\"status\" via InProcessMessenger + MethodChannel", Clock::now() - start);
    if (failures)
        std::printf("  %d calls failed\n", failures);
}

} // namespace kes::bench
