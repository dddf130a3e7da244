#include "app/platform/authenticode.h"

#include <gtest/gtest.h>

using kes::platform::SignatureCheck;

// The Linux stand-in cannot judge a signature and must not claim one is trusted.
TEST(AuthenticodeStandIn, SaysItCannotTell) {
    EXPECT_EQ(kes::platform::verifyAuthenticode("/bin/sh"), SignatureCheck::Unavailable);
    EXPECT_EQ(kes::platform::verifyAuthenticode(""), SignatureCheck::Unavailable);
    EXPECT_STREQ(kes::platform::signatureCheckName(SignatureCheck::Unavailable), "unavailable");
}
