// What the decoder allocates for a message that lies about its sizes, counted by this program's
// own operator new (so it has a test program of its own).
#include "channel/codec.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<std::size_t> g_live{0}, g_peak{0};

// Every block carries its size in front, so delete knows what it gives back.
constexpr std::size_t kHead = alignof(std::max_align_t);
} // namespace

void* operator new(std::size_t n) {
    auto* p = static_cast<unsigned char*>(std::malloc(n + kHead));
    if (!p)
        throw std::bad_alloc();
    *reinterpret_cast<std::size_t*>(p) = n;
    const std::size_t live = g_live += n;
    for (std::size_t peak = g_peak; live > peak && !g_peak.compare_exchange_weak(peak, live);) {
    }
    return p + kHead;
}
void operator delete(void* q) noexcept {
    if (!q)
        return;
    auto* p = static_cast<unsigned char*>(q) - kHead;
    g_live -= *reinterpret_cast<std::size_t*>(p);
    std::free(p);
}
void operator delete(void* q, std::size_t) noexcept {
    operator delete(q);
}

namespace {
// The most held at once while `f` ran, beyond what was held before.
template <typename F> std::size_t peakDuring(F f) {
    const std::size_t before = g_live;
    g_peak = before;
    f();
    return g_peak - before;
}
} // namespace

// Lists (and maps) nested to the depth limit, each claiming as many elements as there are bytes
// left, then filler: the message is refused, and decoding it holds about as much as the
// message itself, not the claimed count at every level.
TEST(CodecMemory, NestedCountsThatLieCostNoMoreThanTheMessage) {
    const struct {
        const char* name;
        std::uint8_t tag;
        std::size_t perElement; // bytes the count is checked against
    } kinds[] = {{"list", kes::codec::List, 1}, {"map", kes::codec::Map, 2}};
    constexpr std::size_t kSize = 256 * 1024;
    for (const auto& k : kinds) {
        kes::Bytes message;
        for (int level = 0; level < kes::codec::kMaxDepth; ++level) {
            const std::size_t claim = (kSize - message.size()) / k.perElement - 16;
            message.push_back(k.tag);
            message.push_back(255); // a 4-byte count follows
            for (int i = 0; i < 4; ++i)
                message.push_back(static_cast<std::uint8_t>(claim >> (8 * i)));
        }
        message.resize(kSize, 0xff); // no such tag: the innermost element fails
        const std::size_t peak = peakDuring([&] { EXPECT_FALSE(kes::decode(message)) << k.name; });
        EXPECT_LT(peak, 4 * kSize) << k.name;
    }
}
