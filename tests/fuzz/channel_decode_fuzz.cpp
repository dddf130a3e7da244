// libFuzzer target for the channel's decoders: any input is refused or decoded without an
// over-read (the sanitizers watch), and whatever decodes survives its own round trip.
#include "channel/codec.h"
#include "channel/envelope.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
void require(bool ok) {
    if (!ok)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const kes::Bytes bytes(data, data + size);

    if (const auto v = kes::decode(bytes)) {
        const auto again = kes::decode(kes::encode(*v));
        require(again && *again == *v);
    }
    if (const auto call = kes::decodeCall(bytes)) {
        const auto again = kes::decodeCall(kes::encodeCall(*call));
        require(again && again->method == call->method && again->args == call->args);
    }
    if (const auto answer = kes::decodeAnswer(bytes)) {
        const auto again = kes::decodeAnswer(kes::encodeAnswer(*answer));
        require(again && again->kind == answer->kind && again->value == answer->value &&
                again->code == answer->code && again->message == answer->message &&
                again->details == answer->details);
    }
    return 0;
}
