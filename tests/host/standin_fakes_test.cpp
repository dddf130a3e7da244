// The handler on the Linux stand-in, driving the fake outside programs for real: a tunnel
// service daemon, sing-box proxies that carry traffic, taskkill that ends processes.
#include "channel_harness.h"
#include "fake_cases.h"
#include "https_recorder.h"
#include "loopback_servers.h"
#include "standin_env.h"

#include "host/core/system_proxy.h"
#include "host/platform/posix/proc_info.h"
#include "host/platform/posix/service_record.h"
#include "host/platform/posix/standin_paths.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

using namespace kes;
using namespace kes::test;
using namespace kes::test::fake_cases;
namespace standin = kes::host::standin;

namespace {

const std::string kServiceName = "WireGuardTunnel$kestrel";

// The built fake under its Windows name at `to`, as the library's download leaves it.
void placeComponent(const std::string& name, const std::string& to) {
    std::error_code ec;
    std::filesystem::create_hard_link(std::string(KES_COMPONENTS_DIR) + "/" + name, to, ec);
    if (ec)
        std::filesystem::copy_file(std::string(KES_COMPONENTS_DIR) + "/" + name, to);
}

class StandinFakes : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(env.componentDir());
        // hard links: the host never takes a component through a symbolic link
        for (const char* name : {"wireguard.exe", "sing-box.exe"})
            placeComponent(name, env.componentDir() + "/" + name);
    }
    void TearDown() override {
        ::unsetenv("KES_FAKE_UAC");
        channel.call("disconnect"); // nothing of ours outlives the test
    }

    Answer call(const std::string& method, Value args = {}) { return channel.call(method, std::move(args)); }
    std::optional<standin::ServiceRecord> service() { return standin::readServiceRecord(kServiceName); }

    StandinEnv env;
    ChannelHarness channel{host::systemPlatform()};
};

TEST_F(StandinFakes, TunnelUpAndDown) {
    ASSERT_EQ(call("kernelReady").value, Value(true));
    ASSERT_EQ(call("connect", conf(tunnelConf())).value, Value(true));
    ASSERT_TRUE(service());
    EXPECT_EQ(service()->state, "running");
    EXPECT_EQ(call("status").value, Value("connected"));

    // The configuration holds the private key: owner-only, in an owner-only folder.
    struct stat st {};
    ASSERT_EQ(::stat((env.stateDir() + "/ProgramData/kestrel.conf").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((env.stateDir() + "/ProgramData").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A second connect replaces the service with one on the new configuration.
    pid_t first = service()->pid;
    ASSERT_EQ(call("connect", conf(tunnelConf())).value, Value(true));
    EXPECT_NE(service()->pid, first);

    EXPECT_EQ(call("disconnect").value, Value(true));
    EXPECT_FALSE(service());
    EXPECT_EQ(call("status").value, Value("disconnected"));
}

TEST_F(StandinFakes, TunnelFaultsAndRefusals) {
    tunnelFaultsAndRefusals(channel, [&] { return service().has_value(); });
}

TEST_F(StandinFakes, DeclinedPromptAndMissingKernel) {
    ::setenv("KES_FAKE_UAC", "decline", 1);
    Answer a = call("connect", conf(tunnelConf()));
    EXPECT_EQ(a.code, "uac_cancelled");
    EXPECT_EQ(a.message, "已取消管理员授权 [KES_CH_3_0_PROXY]");
    EXPECT_EQ(call("connectSingbox", conf(proxyConf(freePort()))).code, "uac_cancelled");
    ::unsetenv("KES_FAKE_UAC");

    std::filesystem::remove(env.componentDir() + "/wireguard.exe");
    std::filesystem::remove(env.stateDir() + "/ProgramData/wireguard.exe"); // the host's own copy
    EXPECT_EQ(call("connect", conf(tunnelConf())).code, "no_kernel");
}

// A program planted under a component's name in the user's folder never runs with the host's
// rights, however it is put there; the genuine one runs from the host's own copy.
TEST_F(StandinFakes, OnlyTheHostsCopyOfTheGenuineProgramRuns) {
    const std::string marker = env.root() + "/ran";
    const std::string wireguard = env.componentDir() + "/wireguard.exe";
    const std::string singbox = env.componentDir() + "/sing-box.exe";
    auto plantScript = [&](const std::string& at) {
        std::filesystem::remove(at); // a hard link to the build's fake: never written through
        std::ofstream(at) << "#!/bin/sh\ntouch '" << marker << "'\n";
        std::filesystem::permissions(at, std::filesystem::perms::owner_all);
    };
    auto expectNothingRuns = [&] {
        EXPECT_EQ(call("kernelReady").value, Value(false));
        EXPECT_EQ(call("singboxReady").value, Value(false));
        EXPECT_EQ(call("connect", conf(tunnelConf())).code, "no_kernel");
        EXPECT_EQ(call("connectProxy", conf(proxyConf(freePort()))).code, "no_fallback_kernel");
        EXPECT_EQ(call("connectSingbox", conf(proxyConf(freePort()))).code, "no_fallback_kernel");
        EXPECT_FALSE(std::filesystem::exists(marker));
        EXPECT_FALSE(service());
    };
    {
        SCOPED_TRACE("scripts");
        plantScript(wireguard);
        plantScript(singbox);
        expectNothingRuns();
    }
    {
        SCOPED_TRACE("links to the genuine build, a pipe");
        std::filesystem::remove(wireguard);
        std::filesystem::create_symlink(std::string(KES_COMPONENTS_DIR) + "/wireguard.exe", wireguard);
        std::filesystem::remove(singbox);
        ASSERT_EQ(::mkfifo(singbox.c_str(), 0600), 0); // opened, it would hold the host forever
        expectNothingRuns();
    }
    const std::string copies = env.stateDir() + "/ProgramData";
    EXPECT_FALSE(std::filesystem::exists(copies + "/wireguard.exe"));
    EXPECT_FALSE(std::filesystem::exists(copies + "/sing-box.exe"));

    // The library's download puts the genuine builds in place.
    std::filesystem::remove(wireguard);
    std::filesystem::remove(singbox);
    placeComponent("wireguard.exe", wireguard);
    placeComponent("sing-box.exe", singbox);
    ASSERT_EQ(call("connect", conf(tunnelConf())).value, Value(true));
    ASSERT_EQ(call("connectProxy", conf(proxyConf(freePort()))).value, Value(true));
    host::ProcessId proxy = pidIn("singbox-proxy.pid");
    EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(proxy) + "/exe"),
              copies + "/sing-box.exe");
    struct stat st {};
    ASSERT_EQ(::stat(copies.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Once the copy is made, replacing the user's file changes nothing that runs.
    std::filesystem::remove(singbox);
    plantScript(singbox);
    ASSERT_EQ(call("connectProxy", conf(proxyConf(freePort()))).value, Value(true));
    EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(pidIn("singbox-proxy.pid")) + "/exe"),
              copies + "/sing-box.exe");
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(StandinFakes, ServiceReportsUpAndDownOverVerifiedTls) {
    HttpsRecorder recorder(env.root());
    ::setenv("KES_EXTRA_CA", recorder.caFile().c_str(), 1);
    std::string report = "# kes-dev-report = " + recorder.url("/api/dev/tunnel?node=n1") + "\n";
    ASSERT_EQ(call("connect", conf(tunnelConf(report))).value, Value(true));
    ASSERT_TRUE(recorder.waitFor(1));
    EXPECT_EQ(recorder.bodies().at(0), "{\"up\":true}");
    EXPECT_EQ(call("disconnect").value, Value(true));
    ASSERT_TRUE(recorder.waitFor(2));
    EXPECT_EQ(recorder.bodies().at(1), "{\"up\":false}");

    // Without the CA the report is not accepted (TLS is verified); the tunnel still comes up.
    ::unsetenv("KES_EXTRA_CA");
    EXPECT_EQ(call("connect", conf(tunnelConf(report))).value, Value(true));
    EXPECT_EQ(call("disconnect").value, Value(true));
    EXPECT_EQ(recorder.bodies().size(), 2u);
    ::unsetenv("KES_EXTRA_CA");
}

TEST_F(StandinFakes, FallbackProxyCarriesTrafficFromItsBoundAddress) {
    fallbackProxyCarriesTrafficFromItsBoundAddress(channel);
}

TEST_F(StandinFakes, ASecondConnectProxyReplacesTheFirstProcess) {
    aSecondConnectProxyReplacesTheFirstProcess(channel);
}

TEST_F(StandinFakes, AConfigurationSingboxCannotUseEndsItAtOnce) {
    aConfigurationSingboxCannotUseEndsItAtOnce(channel);
}

TEST_F(StandinFakes, ElevatedSingboxIsEndedByTaskkill) {
    elevatedSingboxIsEndedByTaskkill(channel);
}

TEST_F(StandinFakes, AReusedPidIsLeftAlone) {
    // Some other program now holds the id our proxy had.
    pid_t other = ::fork();
    if (other == 0) {
        ::pause();
        ::_exit(0);
    }
    std::ofstream(env.componentDir() + "/singbox-proxy.pid") << other;
    std::ofstream(env.componentDir() + "/singbox.pid") << other;
    EXPECT_EQ(call("status").value, Value("disconnected"));
    EXPECT_FALSE(std::filesystem::exists(env.componentDir() + "/singbox-proxy.pid"));
    std::ofstream(env.componentDir() + "/singbox-proxy.pid") << other;
    EXPECT_EQ(call("disconnect").value, Value(true));
    EXPECT_TRUE(standin::processExists(other));
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
}

TEST_F(StandinFakes, TheUsersProxyIsBackAfterAFallbackSession) {
    auto& p = host::systemPlatform();
    {
        auto key = p.registry.open(std::string(host::kInternetSettingsKey), host::KeyAccess::Create);
        key->set("ProxyEnable", host::RegDword{1});
        key->set("ProxyServer", host::RegText{"10.1.2.3:8080"});
        key->set("ProxyOverride", host::RegText{"*.corp;<local>"});
    }
    std::string before;
    {
        std::ifstream in(standin::registryFile(std::string(host::kInternetSettingsKey)));
        before.assign(std::istreambuf_iterator<char>(in), {});
    }
    std::uint16_t port = freePort();
    ASSERT_EQ(call("connectProxy", conf(proxyConf(port))).value, Value(true));
    EXPECT_EQ(call("setProxy", mapOf({{"port", std::int32_t(port)}})).value, Value(true));
    EXPECT_TRUE(host::systemProxyIsOurs(p));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(call("status").value, Value("connected"));
    EXPECT_TRUE(host::systemProxyIsOurs(p));
    EXPECT_EQ(call("disconnect").value, Value(true));
    std::ifstream in(standin::registryFile(std::string(host::kInternetSettingsKey)));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);
}

} // namespace
