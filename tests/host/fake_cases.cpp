#include "fake_cases.h"

#include "loopback_servers.h"

#include "channel/vpn_contract.h"
#include "host/core/component_directory.h"
#include "host/core/singbox_processes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

namespace kes::test::fake_cases {

namespace {
host::Platform& sys() {
    return host::systemPlatform();
}
} // namespace

std::string keyOf(char c) {
    return std::string(42, c) + "A=";
}

std::string tunnelConf(const std::string& extra) {
    return "[Interface]\nPrivateKey = " + keyOf('Q') + "\nAddress = 10.7.0.2/32\nDNS = 1.1.1.1\n" + extra +
           "\n[Peer]\nPublicKey = " + keyOf('R') + "\nAllowedIPs = 0.0.0.0/0\nEndpoint = 127.0.0.1:51820\n";
}

std::string proxyConf(std::uint16_t port, const std::string& outboundType) {
    return R"({"log":{"level":"warn","timestamp":true},)"
           R"("dns":{"servers":[{"tag":"dns-remote","type":"https","server":"1.1.1.1","detour":"proxy"},{"tag":"dns-local","type":"local"}],"final":"dns-remote","strategy":"ipv4_only"},)"
           R"("inbounds":[{"type":"mixed","tag":"mixed-in","listen":"127.0.0.1","listen_port":)" +
           std::to_string(port) + R"(}],"outbounds":[{"type":")" + outboundType +
           R"(","inet4_bind_address":"127.0.0.2","tag":"proxy","domain_resolver":"dns-local"},{"type":"direct","tag":"direct"}],)"
           R"("route":{"final":"proxy","default_domain_resolver":"dns-local"}})";
}

Value conf(const std::string& text) {
    return mapOf({{"conf", text}});
}

host::ProcessId pidIn(const std::string& name) {
    return host::readPidFile(sys(), host::componentFile(sys(), name));
}

bool eventually(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void tunnelFaultsAndRefusals(ChannelHarness& channel, const std::function<bool()>& installed) {
    struct Case {
        const char* name;
        std::string conf;
        Value answer;
        bool installedAfter;
    };
    const std::vector<Case> cases = {
        {"refused_by_fault", tunnelConf("# kes-dev-fault = refuse\n"), Value(false), false},
        {"slow_start_is_waited_for", tunnelConf("# kes-dev-fault = slow\n"), Value(true), true},
        {"never_runs", tunnelConf("# kes-dev-fault = never\n"), Value(false), true},
        {"no_peer", "[Interface]\nPrivateKey = " + keyOf('Q') + "\nAddress = 10.7.0.2/32\n", Value(false),
         false},
        {"bad_key", tunnelConf() + "[Peer]\nPublicKey = short\nEndpoint = 127.0.0.1:1\n", Value(false),
         false},
        {"no_address",
         "[Interface]\nPrivateKey = " + keyOf('Q') + "\n[Peer]\nPublicKey = " + keyOf('R') +
             "\nEndpoint = 127.0.0.1:51820\n",
         Value(false), false},
        {"unknown_key", tunnelConf("Colour = blue\n"), Value(false), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(channel.call("connect", conf(c.conf)).value, c.answer);
        EXPECT_EQ(installed(), c.installedAfter);
        EXPECT_EQ(channel.call("status").value,
                  Value(c.answer == Value(true) ? "connected" : "disconnected"));
        // A start that never ends is removed all the same.
        EXPECT_EQ(channel.call("disconnect").value, Value(true));
        EXPECT_TRUE(eventually([&] { return !installed(); }));
    }
}

void fallbackProxyCarriesTrafficFromItsBoundAddress(ChannelHarness& channel) {
    EchoServer echo;
    std::uint16_t port = freePort();
    ASSERT_EQ(channel.call("connectProxy", conf(proxyConf(port))).value, Value(true));
    EXPECT_TRUE(sys().processes.alive(pidIn("singbox-proxy.pid")));
    EXPECT_EQ(channel.call("proxyRunning").value, Value(true));
    EXPECT_EQ(channel.call("status").value, Value("connected"));
    ASSERT_TRUE(eventually([&] { return !fetchThroughProxy(port, echo.port(), false).empty(); }));
    // Directly the echo sees us as 127.0.0.1: the proxy really changed the exit, in both forms.
    EXPECT_EQ(fetchThroughProxy(port, echo.port(), false), "127.0.0.2");
    EXPECT_EQ(fetchThroughProxy(port, echo.port(), true), "127.0.0.2");

    EXPECT_EQ(channel.call("disconnect").value, Value(true));
    EXPECT_TRUE(fetchThroughProxy(port, echo.port(), false).empty());
}

void aSecondConnectProxyReplacesTheFirstProcess(ChannelHarness& channel) {
    EchoServer echo;
    std::uint16_t port = freePort();
    ASSERT_EQ(channel.call("connectProxy", conf(proxyConf(port))).value, Value(true));
    ASSERT_TRUE(eventually([&] { return fetchThroughProxy(port, echo.port(), true) == "127.0.0.2"; }));
    host::ProcessId first = pidIn("singbox-proxy.pid");
    ASSERT_EQ(channel.call("connectProxy", conf(proxyConf(port))).value, Value(true));
    EXPECT_NE(pidIn("singbox-proxy.pid"), first);
    EXPECT_FALSE(sys().processes.alive(first));
    // The first was gone before the second bound the same port (with a connection of it
    // relayed just before, and on Windows without SO_REUSEADDR).
    ASSERT_TRUE(eventually([&] { return fetchThroughProxy(port, echo.port(), false) == "127.0.0.2"; }));
    EXPECT_EQ(channel.call("proxyRunning").value, Value(true));
}

void aConfigurationSingboxCannotUseEndsItAtOnce(ChannelHarness& channel) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"bad_json", "{\"inbounds\": ["},
        {"no_inbound", R"({"outbounds":[{"type":"direct"}]})"},
        {"unknown_outbound", proxyConf(freePort(), "teleport")},
    };
    for (const auto& [name, json] : cases) {
        SCOPED_TRACE(name);
        Answer a = channel.call("connectProxy", conf(json));
        ASSERT_TRUE(a.isSuccess()); // started; it may still count as alive in this answer
        EXPECT_TRUE(eventually([&] { return channel.call("proxyRunning").value == Value(false); }));
        EXPECT_EQ(channel.call("status").value, Value("disconnected"));
    }
}

void elevatedSingboxIsEndedByTaskkill(ChannelHarness& channel) {
    EchoServer echo;
    std::uint16_t port = freePort();
    ASSERT_EQ(channel.call("connectSingbox", conf(proxyConf(port))).value, Value(true));
    host::ProcessId id = pidIn("singbox.pid");
    EXPECT_EQ(channel.call("status").value, Value("connected"));
    EXPECT_TRUE(eventually([&] { return fetchThroughProxy(port, echo.port(), false) == "127.0.0.2"; }));
    EXPECT_EQ(channel.call("disconnect").value, Value(true));
    EXPECT_TRUE(eventually([&] { return !sys().processes.alive(id); }));
    EXPECT_TRUE(fetchThroughProxy(port, echo.port(), false).empty());
}

void theTunnelsCountersComeFromItsService(ChannelHarness& channel) {
    EXPECT_TRUE(channel.call("stats").value.isAbsent()); // nothing runs: nothing, not zeros
    const auto before = std::chrono::system_clock::now();
    ASSERT_EQ(channel.call("connect", conf(tunnelConf("# kes-dev-traffic = 1000000 250000\n"))).value,
              Value(true));
    std::optional<vpn::SessionStats> first = vpn::statsOf(channel.call("stats"));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->mode, "tunnel");
    ASSERT_TRUE(first->startedSec && first->received && first->sent && first->handshakeSec);
    const auto since = std::chrono::duration_cast<std::chrono::seconds>(before.time_since_epoch()).count();
    EXPECT_GE(*first->startedSec, since - 2); // the service's own start, this second or so
    EXPECT_LE(*first->startedSec, since + 10);
    EXPECT_GE(*first->handshakeSec, since - 2);
    // they grow while it runs, received four times as fast as sent
    std::optional<vpn::SessionStats> later;
    ASSERT_TRUE(eventually([&] {
        later = vpn::statsOf(channel.call("stats"));
        return later && later->received && *later->received >= *first->received + 100000;
    }));
    EXPECT_GT(*later->sent, *first->sent);
    EXPECT_NEAR(static_cast<double>(*later->received) / static_cast<double>(*later->sent), 4.0, 0.2);
    // each answer well inside the handler's 50 ms
    for (int i = 0; i < 20; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        ASSERT_TRUE(vpn::statsOf(channel.call("stats")));
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(50));
    }
    EXPECT_EQ(channel.call("disconnect").value, Value(true));
    EXPECT_TRUE(channel.call("stats").value.isAbsent());
}

} // namespace kes::test::fake_cases
