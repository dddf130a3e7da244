// libFuzzer target for the channel's decoders: any input is refused or decoded without an
// over-read (the sanitizers watch), and whatever decodes survives its own round trip.
#include "channel/codec.h"
#include "channel/envelope.h"
#include "fuzz_check.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const kes::Bytes bytes(data, data + size);

    if (const auto v = kes::decode(bytes)) {
        const auto again = kes::decode(kes::encode(*v));
        KES_FUZZ_REQUIRE(again && *again == *v);
    }
    if (const auto call = kes::decodeCall(bytes)) {
        const auto again = kes::decodeCall(kes::encodeCall(*call));
        KES_FUZZ_REQUIRE(again && again->method == call->method && again->args == call->args);
    }
    if (const auto answer = kes::decodeAnswer(bytes)) {
        const auto again = kes::decodeAnswer(kes::encodeAnswer(*answer));
        KES_FUZZ_REQUIRE(again && again->kind == answer->kind && again->value == answer->value &&
                         again->code == answer->code && again->message == answer->message &&
                         again->details == answer->details);
    }
    return 0;
}
