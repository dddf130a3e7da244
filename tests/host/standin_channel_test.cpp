// The handler bound to the Linux stand-in, without outside programs.
#include "channel_harness.h"
#include "standin_env.h"

#include "host/core/system_proxy.h"
#include "host/platform/posix/service_record.h"

#include <gtest/gtest.h>

using kes::Answer;
using kes::Value;
using kes::test::ChannelHarness;

namespace {

class StandinChannel : public ::testing::Test {
  protected:
    kes::test::StandinEnv env;
    ChannelHarness channel{kes::host::systemPlatform()};
};

TEST_F(StandinChannel, KernelDirNamesAndCreatesTheComponentFolder) {
    Answer a = channel.call("kernelDir");
    ASSERT_TRUE(a.isSuccess());
    EXPECT_EQ(*a.value.asText(), env.dataHome() + "/Kestrel");
    EXPECT_TRUE(kes::test::isDirectory(env.dataHome() + "/Kestrel"));
}

TEST_F(StandinChannel, NothingRunningMeansDisconnected) {
    EXPECT_EQ(channel.call("status").value, Value("disconnected"));
    EXPECT_EQ(channel.call("proxyRunning").value, Value(false));
    EXPECT_EQ(channel.call("kernelReady").value, Value(false));
    EXPECT_EQ(channel.call("singboxReady").value, Value(false));
    EXPECT_EQ(channel.call("disconnect").value, Value(true));
}

// A real tunnel's record names its interface: the host's status is that interface's state.
TEST_F(StandinChannel, ARealTunnelIsAsUpAsItsInterface) {
    namespace standin = kes::host::standin;
    const std::string service = "WireGuardTunnel$kestrel";
    const struct {
        const char* interfaceName;
        const char* status;
    } cases[] = {
        {"lo", "connected"},          // up and running
        {"kes-none", "disconnected"}, // gone with its program: installed, not running
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(standin::writeServiceRecord(service, {"running", 1, c.interfaceName}));
        EXPECT_EQ(channel.call("status").value, Value(c.status)) << c.interfaceName;
    }
    standin::removeServiceRecord(service);
    EXPECT_EQ(channel.call("status").value, Value("disconnected"));
}

TEST_F(StandinChannel, UndecodableCallGetsAClearError) {
    Answer a = kes::decodeAnswer(channel.sendRaw({0x07, 0x40, 'x'})).value();
    ASSERT_TRUE(a.isError());
    EXPECT_EQ(a.code, "bad_call");
    EXPECT_EQ(a.message, "malformed method call [KES_CH_3_0_PROXY]");
}

TEST_F(StandinChannel, UserProxySurvivesStatusAndOursIsUndone) {
    auto& p = kes::host::systemPlatform();
    {
        auto key =
            p.registry.open(std::string(kes::host::kInternetSettingsKey), kes::host::KeyAccess::Create);
        ASSERT_TRUE(key);
        key->set("ProxyEnable", kes::host::RegDword{1});
        key->set("ProxyServer", kes::host::RegText{"10.1.2.3:8080"});
    }
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(channel.call("status").value, Value("disconnected"));
    EXPECT_TRUE(kes::host::systemProxyEnabled(p));

    EXPECT_EQ(channel.call("setProxy").value, Value(true));
    EXPECT_TRUE(kes::host::systemProxyIsOurs(p));
    // No proxy process lives: status takes our setting down and the user's comes back.
    EXPECT_EQ(channel.call("status").value, Value("disconnected"));
    auto key = p.registry.open(std::string(kes::host::kInternetSettingsKey), kes::host::KeyAccess::Query);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->get("ProxyServer"), kes::host::RegValue(kes::host::RegText{"10.1.2.3:8080"}));
    EXPECT_EQ(key->get("ProxyEnable"), kes::host::RegValue(kes::host::RegDword{1}));
    EXPECT_FALSE(key->get("ProxyOverride"));
}

} // namespace
