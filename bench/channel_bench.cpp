#include "bench/benches.h"
#include "bench/figures.h"
#include "bench/messages.h"

#include "app/services/method_channel.h"
#include "channel/in_process_messenger.h"
#include "channel/qt/qt_poster.h"
#include "channel/vpn_contract.h"

#include <QCoroTask>
#include <QObject>
#include <cstdio>

namespace kes::bench {

namespace {
QCoro::Task<void> statusCalls(MethodChannel& channel, int runs, Samples& samples, int& failures) {
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        std::string method(vpn::methodName(vpn::Method::Status));
        const auto answer = co_await channel.invoke(std::move(method));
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
    const std::string name(vpn::kChannel);
    messenger.setHandler(name, [&status](const Bytes& message, ReplyFn reply) {
        const auto call = decodeCall(message);
        const bool isStatus = call && vpn::methodNamed(call->method) == vpn::Method::Status;
        reply(isStatus ? status : encodeAnswer(Answer::notImplemented()));
    });
    MethodChannel channel(&messenger, name);
    Samples warm;
    int failures = 0;
    QCoro::waitFor(statusCalls(channel, 200, warm, failures));
    Samples samples;
    samples.reserve(static_cast<std::size_t>(runs));
    const auto start = Clock::now();
    QCoro::waitFor(statusCalls(channel, runs, samples, failures));
    samples.print("\"status\" via InProcessMessenger + MethodChannel", Clock::now() - start, 50);
    if (failures)
        std::printf("  %d calls failed\n", failures);
}

} // namespace kes::bench
