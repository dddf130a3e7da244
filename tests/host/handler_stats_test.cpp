// "stats" against the in-memory machine: the tunnel's counters from its configuration
// interface, the proxy's start alone, nothing at all when nothing runs; and the reading of
// the interface's replies.
#include "handler_fixture.h"

#include "channel/vpn_contract.h"
#include "host/core/host_timing.h"
#include "host/core/wireguard_uapi.h"

using namespace kes;
using namespace kes::test;
using namespace std::chrono_literals;

namespace {

const std::string kTwoPeers =
    "private_key=aa\nlisten_port=51820\n"
    "public_key=bb\nendpoint=192.0.2.1:51820\nlast_handshake_time_sec=1700000100\n"
    "last_handshake_time_nsec=5\nrx_bytes=1000\ntx_bytes=200\nallowed_ip=0.0.0.0/0\n"
    "public_key=cc\nlast_handshake_time_sec=1700000050\nrx_bytes=24\ntx_bytes=6\n"
    "protocol_version=1\nerrno=0\n\n";

TEST(UapiCounters, ReadsAWholeReplyAndNothingElse) {
    struct Case {
        const char* what;
        std::string reply;
        std::optional<host::TunnelCounters> counters;
    };
    const Case cases[] = {
        {"two peers: summed, the latest handshake", kTwoPeers, host::TunnelCounters{1024, 206, 1700000100}},
        {"no peer yet", "listen_port=1\nerrno=0\n\n", host::TunnelCounters{0, 0, 0}},
        {"an error", "errno=13\n\n", std::nullopt},
        {"cut before its end", "rx_bytes=5\nerrno=0\n", std::nullopt},
        {"cut before its errno", "rx_bytes=5\n\n", std::nullopt},
        {"a count that is no number", "rx_bytes=5k\nerrno=0\n\n", std::nullopt},
        {"a negative count", "tx_bytes=-5\nerrno=0\n\n", std::nullopt},
        {"a count past 63 bits", "rx_bytes=9223372036854775808\nerrno=0\n\n", std::nullopt},
        {"a sum past 63 bits", "rx_bytes=9223372036854775807\nrx_bytes=1\nerrno=0\n\n", std::nullopt},
        {"a line without '='", "rx_bytes\nerrno=0\n\n", std::nullopt},
        {"more after the errno", "errno=0\nrx_bytes=1\n\n", std::nullopt},
        {"more after the end", "errno=0\n\nrx_bytes=1\n", std::nullopt},
        {"empty", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::optional<host::TunnelCounters> got = host::parseUapiCounters(c.reply);
        ASSERT_EQ(got.has_value(), c.counters.has_value());
        if (got) {
            EXPECT_EQ(got->received, c.counters->received);
            EXPECT_EQ(got->sent, c.counters->sent);
            EXPECT_EQ(got->handshakeSec, c.counters->handshakeSec);
        }
    }
}

class Stats : public HandlerTest {
  protected:
    // A running tunnel service whose process started at `startedAt` (virtual time).
    void runningTunnel(milliseconds startedAt) {
        fake.now = startedAt;
        ProcessId service = fake.addProcess(path({"system32", "wireguard.exe"}));
        fake.installService();
        fake.services["WireGuardTunnel$kestrel"].process = service;
        fake.now = startedAt + 90s;
    }
    std::optional<vpn::SessionStats> stats() {
        Answer a = call("stats");
        EXPECT_TRUE(a.isSuccess());
        return vpn::statsOf(a);
    }
};

TEST_F(Stats, NothingRunningAnswersNothingNotZeros) {
    Answer a = call("stats");
    ASSERT_TRUE(a.isSuccess());
    EXPECT_TRUE(a.value.isAbsent());
    EXPECT_TRUE(fake.tunnelExchanges.empty());
    // an installed tunnel that does not run is nothing either
    fake.installService(std::nullopt);
    EXPECT_TRUE(call("stats").value.isAbsent());
    EXPECT_TRUE(fake.tunnelExchanges.empty());
}

TEST_F(Stats, TheTunnelAnswersItsCountersAndItsStart) {
    runningTunnel(1'700'000'000'000ms);
    fake.tunnelReply = kTwoPeers;
    std::optional<vpn::SessionStats> s = stats();
    ASSERT_TRUE(s);
    EXPECT_EQ(*s, (vpn::SessionStats{"tunnel", 1'700'000'000, 1024, 206, 1'700'000'100}));
    ASSERT_EQ(fake.tunnelExchanges.size(), 1u);
    EXPECT_EQ(fake.tunnelExchanges[0].tunnel, "kestrel");
    EXPECT_EQ(fake.tunnelExchanges[0].request, "get=1\n\n");
    EXPECT_LT(fake.tunnelExchanges[0].limit, 50ms); // the answer's own bound
    EXPECT_TRUE(fake.sleeps.empty());

    // where the tunnel has a network interface, its counts are what the user's traffic was
    fake.tunnelInterface = host::TunnelControl::InterfaceBytes{900, 180};
    EXPECT_EQ(*stats(), (vpn::SessionStats{"tunnel", 1'700'000'000, 900, 180, 1'700'000'100}));
}

TEST_F(Stats, ATunnelWhoseInterfaceDoesNotAnswerGivesItsStartWithoutCounters) {
    for (const std::optional<std::string>& reply :
         {std::optional<std::string>(), std::optional<std::string>("errno=1\n\n"),
          std::optional<std::string>("rx_bytes=1\n")}) {
        FakePlatform f;
        ChannelHarness h(f.platform());
        f.now = 5000s;
        ProcessId service = f.addProcess(path({"system32", "wireguard.exe"}));
        f.installService();
        f.services["WireGuardTunnel$kestrel"].process = service;
        f.tunnelReply = reply;
        std::optional<vpn::SessionStats> s = vpn::statsOf(h.call("stats", {}));
        ASSERT_TRUE(s);
        EXPECT_EQ(*s, (vpn::SessionStats{"tunnel", 5000, std::nullopt, std::nullopt, std::nullopt}));
        // its network interface still counts the traffic; the handshake stays unknown
        f.tunnelInterface = host::TunnelControl::InterfaceBytes{70, 30};
        EXPECT_EQ(vpn::statsOf(h.call("stats", {})),
                  (vpn::SessionStats{"tunnel", 5000, 70, 30, std::nullopt}));
    }
}

TEST_F(Stats, TheProxyAnswersItsStartAlone) {
    fake.now = 42s;
    runningProxy();
    fake.fileTimes[fake.inComponents("singbox-proxy.pid")] = 42s; // written right after its start
    fake.now = 50s;
    std::optional<vpn::SessionStats> s = stats();
    ASSERT_TRUE(s);
    EXPECT_EQ(*s, (vpn::SessionStats{"proxy", 42, std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_TRUE(fake.tunnelExchanges.empty());
}

TEST(StatsValue, RoundTripsAndRefusesWhatIsNoStats) {
    const vpn::SessionStats full{"tunnel", 1, 2, 3, 4};
    EXPECT_EQ(vpn::statsOf(Answer::success(vpn::statsValue(full))), full);
    const vpn::SessionStats bare{"proxy", std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    EXPECT_EQ(vpn::statsOf(Answer::success(vpn::statsValue(bare))), bare);
    for (const Answer& a :
         {Answer::success(Value()), Answer::success(Value(true)), Answer::success(mapOf({{"mode", "other"}})),
          Answer::success(mapOf({{"rx_bytes", 5}})), Answer::error("x", "y"), Answer::notImplemented()})
        EXPECT_EQ(vpn::statsOf(a), std::nullopt);
    // 32-bit numbers are read too; a negative counter is no counter
    EXPECT_EQ(vpn::statsOf(Answer::success(mapOf({{"mode", "tunnel"}, {"rx_bytes", 7}, {"tx_bytes", -1}}))),
              (vpn::SessionStats{"tunnel", std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
}

} // namespace
