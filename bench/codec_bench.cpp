#include "bench/benches.h"
#include "bench/figures.h"
#include "bench/messages.h"

#include <cstdio>
#include <cstdlib>

namespace kes::bench {

// Encode and decode the connect call and the status answer, as both sides of one call do.
void codecRoundTrips(int runs) {
    const MethodCall call = connectCall();
    const Answer answer = statusAnswer();
    Samples samples;
    samples.reserve(static_cast<std::size_t>(runs));
    std::size_t bytes = 0;
    const auto start = Clock::now();
    for (int i = 0; i < runs; ++i) {
        const auto t0 = Clock::now();
        const Bytes callBytes = encodeCall(call);
        const auto decodedCall = decodeCall(callBytes);
        const Bytes answerBytes = encodeAnswer(answer);
        const auto decodedAnswer = decodeAnswer(answerBytes);
        samples.add(Clock::now() - t0);
        if (!decodedCall || !decodedAnswer || decodedCall->method != call.method) {
            std::fprintf(stderr, "codec round trip failed\n");
            std::exit(1);
        }
        bytes = callBytes.size() + answerBytes.size();
    }
    samples.print("codec round trip (connect call + status answer, " + std::to_string(bytes) + " B)",
                  Clock::now() - start);
}

} // namespace kes::bench
