#include "channel/codec.h"

#include <gtest/gtest.h>

using kes::Bytes;
using kes::Value;

TEST(Codec, RoundTripsEveryKind) {
    Value::Map nested;
    nested.emplace_back(Value(std::int32_t(7)), Value("seven"));
    nested.emplace_back(Value("conf"), Value("[Interface]\r\nAddress = 10.0.0.2/32"));
    const Value cases[] = {
        Value(),
        Value(true),
        Value(false),
        Value(std::int32_t(-123456)),
        Value(std::int64_t(-9'000'000'000'000'000'000LL)),
        Value(""),
        Value("红隼加速器"),
        Value(std::string(300, 'x')),    // 2-byte size
        Value(std::string(70'000, 'y')), // 4-byte size
        Value(Value::List{Value(1), Value("a"), Value()}),
        Value(nested),
        kes::mapOf({{"port", Value(10810)}, {"list", Value(Value::List{Value(Value::Map{})})}}),
    };
    for (const auto& v : cases) {
        auto back = kes::decode(kes::encode(v));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(*back, v);
    }
}

TEST(Codec, KeepsMapInsertionOrder) {
    auto v = kes::mapOf({{"z", Value(1)}, {"a", Value(2)}, {"m", Value(3)}});
    auto back = kes::decode(kes::encode(v));
    ASSERT_TRUE(back);
    const auto& m = *back->asMap();
    EXPECT_EQ(*m[0].first.asText(), "z");
    EXPECT_EQ(*m[2].first.asText(), "m");
    EXPECT_EQ(*back->find("a")->asInt32(), 2);
}

TEST(Codec, RejectsMalformedInput) {
    const Bytes cases[] = {
        {},                                // nothing
        {99},                              // unknown tag
        {3, 1, 2},                         // truncated int32
        {4, 1, 2, 3, 4, 5, 6, 7},          // truncated int64
        {7, 5, 'a', 'b'},                  // text length past the end
        {7, 255, 0xff, 0xff, 0xff, 0xff},  // absurd text length
        {12, 255, 0xff, 0xff, 0xff, 0x7f}, // absurd list count
        {13, 2, 7, 1, 'k'},                // map missing its value
        {12, 1, 0, 0},                     // trailing byte after the value
        {7, 254, 0x10},                    // truncated 2-byte size
    };
    for (const auto& b : cases)
        EXPECT_FALSE(kes::decode(b).has_value());
}

TEST(Codec, RefusesDeepNestingWithoutCrashing) {
    Bytes deep(100'000, 12); // a list containing a list containing ...
    for (std::size_t i = 1; i < deep.size(); i += 2)
        deep[i] = 1;
    EXPECT_FALSE(kes::decode(deep).has_value());
}

TEST(Codec, UsesLittleEndianFixedWidths) {
    EXPECT_EQ(kes::encode(Value(std::int32_t(0x01020304))), (Bytes{3, 4, 3, 2, 1}));
    EXPECT_EQ(kes::encode(Value("ab")), (Bytes{7, 2, 'a', 'b'}));
}
