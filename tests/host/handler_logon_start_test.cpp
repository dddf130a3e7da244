// The start at sign-in through the channel: the host registers this very program with the
// minimized switch, removes it, and says when the system refused.
#include "channel/vpn_contract.h"
#include "fake_platform.h"
#include "host/core/vpn_handler.h"

#include <gtest/gtest.h>

namespace kes::test {
namespace {

Answer call(FakePlatform& f, const vpn::Call& c) {
    return host::HandleVpnCall(f.platform(), c.envelope());
}

TEST(LogonStart, OnRegistersThisProgramMinimizedOffRemoves) {
    FakePlatform f;
    EXPECT_TRUE(vpn::isTrue(call(f, vpn::call::setLogonStart(true))));
    EXPECT_EQ(f.logonTask, (host::LogonStart::Entry{f.exePath, {"--minimized"}}));
    EXPECT_TRUE(vpn::isTrue(call(f, vpn::call::setLogonStart(true)))); // again: the same task
    EXPECT_EQ(f.logonTask.args, std::vector<std::string>{"--minimized"});
    EXPECT_TRUE(vpn::isTrue(call(f, vpn::call::setLogonStart(false))));
    EXPECT_EQ(f.logonTask, host::LogonStart::Entry{});
    EXPECT_TRUE(vpn::isTrue(call(f, vpn::call::setLogonStart(false)))); // none is fine
    EXPECT_TRUE(f.runs.empty());                                        // nothing started for it
}

TEST(LogonStart, RefusedOrUnknownProgramAnswersFalse) {
    FakePlatform f;
    f.logonRefused = true;
    const Answer refused = call(f, vpn::call::setLogonStart(true));
    EXPECT_TRUE(refused.isSuccess());
    EXPECT_FALSE(vpn::isTrue(refused));
    EXPECT_FALSE(vpn::isTrue(call(f, vpn::call::setLogonStart(false))));
    f.logonRefused = false;
    f.exePath.clear(); // the program cannot say where it is: nothing to register
    EXPECT_FALSE(vpn::isTrue(call(f, vpn::call::setLogonStart(true))));
    EXPECT_EQ(f.logonTask, host::LogonStart::Entry{});
}

TEST(LogonStart, WithoutTheSwitchIsABadCall) {
    for (const Value& args :
         {Value(), Value(true), mapOf({{"on", Value("yes")}}), mapOf({{"port", Value(1)}})}) {
        FakePlatform f;
        const Answer a = host::HandleVpnCall(f.platform(), {"setLogonStart", args});
        ASSERT_TRUE(a.isError());
        EXPECT_EQ(a.code, vpn::code::kBadArgs);
        EXPECT_EQ(f.logonTask, host::LogonStart::Entry{});
    }
}

} // namespace
} // namespace kes::test
