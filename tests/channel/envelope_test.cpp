#include "channel/envelope.h"

#include <gtest/gtest.h>

using kes::Answer;
using kes::Value;

TEST(Envelope, CallRoundTrip) {
    auto bytes = kes::encodeCall({"connect", kes::mapOf({{"conf", Value("x")}})});
    auto call = kes::decodeCall(bytes);
    ASSERT_TRUE(call);
    EXPECT_EQ(call->method, "connect");
    EXPECT_EQ(*call->args.find("conf")->asText(), "x");

    auto noArgs = kes::decodeCall(kes::encodeCall({"status", Value()}));
    ASSERT_TRUE(noArgs);
    EXPECT_TRUE(noArgs->args.isAbsent());
}

TEST(Envelope, RejectsBadCalls) {
    EXPECT_FALSE(kes::decodeCall({}));
    EXPECT_FALSE(kes::decodeCall(kes::encode(Value(5))));        // method not a text
    EXPECT_FALSE(kes::decodeCall(kes::encode(Value("status")))); // arguments missing
}

TEST(Envelope, AnswerKindsRoundTrip) {
    auto ok = kes::decodeAnswer(kes::encodeAnswer(Answer::success(Value("connected"))));
    ASSERT_TRUE(ok && ok->isSuccess());
    EXPECT_EQ(*ok->value.asText(), "connected");

    auto err =
        kes::decodeAnswer(kes::encodeAnswer(Answer::error("no_kernel", "隧道内核未就绪 [KES_CH_3_0_PROXY]")));
    ASSERT_TRUE(err && err->isError());
    EXPECT_EQ(err->code, "no_kernel");
    EXPECT_EQ(err->message, "隧道内核未就绪 [KES_CH_3_0_PROXY]");
    EXPECT_TRUE(err->details.isAbsent());

    EXPECT_TRUE(kes::encodeAnswer(Answer::notImplemented()).empty());
    auto ni = kes::decodeAnswer({});
    ASSERT_TRUE(ni);
    EXPECT_TRUE(ni->isNotImplemented());
}

TEST(Envelope, RejectsBadAnswers) {
    EXPECT_FALSE(kes::decodeAnswer({2, 0}));                   // unknown envelope kind
    EXPECT_FALSE(kes::decodeAnswer({0}));                      // success without its value
    EXPECT_FALSE(kes::decodeAnswer({1, 3, 1, 0, 0, 0, 0, 0})); // error code not a text
    EXPECT_FALSE(kes::decodeAnswer({0, 1, 1}));                // trailing byte
}
