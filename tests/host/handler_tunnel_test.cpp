// "connect", "disconnect" and "status" against the in-memory machine.
#include "handler_fixture.h"

#include "host/core/call_arguments.h"
#include "host/core/tunnel_service.h"

#include <functional>

using namespace kes;
using namespace kes::test;
using host::ElevatedStart;

namespace {

const std::string kConf = "[Interface]\nPrivateKey = k\n[Peer]\nPublicKey = p\n";
const std::string kConfCrLf = "[Interface]\r\nPrivateKey = k\r\n[Peer]\r\nPublicKey = p\r\n";

class Connect : public HandlerTest {
  protected:
    std::string sharedConf() const { return fake.sharedDir + host::kPathSeparator + "kestrel.conf"; }
};

TEST_F(Connect, EmptyConfigurationIsRefusedBeforeAnythingIsTouched) {
    fake.installWireGuard();
    fake.installService();
    ProcessId elevated = runningElevatedSingbox();
    const std::vector<std::pair<const char*, Value>> cases = {
        {"no argument", Value()},
        {"empty conf", conf("")},
        {"number under conf", mapOf({{"conf", std::int32_t(5)}})},
        {"no conf key", mapOf({{"config", "x"}})},
        {"empty bare text", Value("")},
        {"a number", Value(std::int64_t(7))},
        {"a list", Value(Value::List{Value("x")})},
        {"conf over 1 MiB", conf(std::string(host::kMaxConfigurationBytes + 1, '#'))},
        {"bare text over 1 MiB", Value(std::string(host::kMaxConfigurationBytes + 1, '#'))},
    };
    auto filesBefore = fake.files;
    for (const auto& [name, args] : cases) {
        SCOPED_TRACE(name);
        fake.serviceQueries.clear();
        expectError(call("connect", args), "bad_args", "conf string required");
        EXPECT_TRUE(fake.runs.empty());
        EXPECT_TRUE(fake.serviceQueries.empty());
        EXPECT_EQ(fake.files, filesBefore);
        EXPECT_TRUE(fake.isAlive(elevated));
    }
}

TEST_F(Connect, WritesTheConfigurationPrivatelyWithCrLfAndInstalls) {
    fake.installWireGuard();
    const std::vector<std::pair<const char*, Value>> forms = {{"map", conf(kConf)},
                                                              {"bare text", Value(kConf)}};
    for (const auto& [name, args] : forms) {
        SCOPED_TRACE(name);
        fake.services.clear();
        fake.runs.clear();
        expectSuccess(call("connect", args), Value(true));
        EXPECT_EQ(fake.files[sharedConf()], kConfCrLf);
        EXPECT_TRUE(fake.privateFiles.count(sharedConf()));
        EXPECT_TRUE(fake.privateDirs.count(fake.sharedDir));
        ASSERT_EQ(fake.runs.size(), 1u);
        EXPECT_EQ(fake.runs[0].program, fake.protectedCopy("wireguard.exe"));
        EXPECT_EQ(fake.runs[0].args, (std::vector<std::string>{"/installtunnelservice", sharedConf()}));
    }
}

TEST_F(Connect, AConfigurationOfExactlyOneMibIsTaken) {
    fake.installWireGuard();
    expectSuccess(call("connect", conf(std::string(host::kMaxConfigurationBytes, '#'))), Value(true));
    EXPECT_EQ(fake.runs.size(), 1u);
}

TEST(LineEndings, OnlyBareLineFeedsGainACarriageReturn) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"a\nb", "a\r\nb"},
        {"a\r\nb\r\n", "a\r\nb\r\n"},
        {"a\rb\n", "a\rb\r\n"},
        {"\n\n", "\r\n\r\n"},
        {"", ""},
        {"\xe7\xba\xa2\n", "\xe7\xba\xa2\r\n"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(host::normaliseLineEndings(in), out) << in;
}

struct ConnectCase {
    const char* name;
    std::function<void(FakePlatform&)> setup;
    Value answer; // success value; absent when an error is expected
    std::string errorCode;
    std::vector<milliseconds> sleeps; // every pause the handler took
    std::vector<std::string> runs;    // elevated runs: image and first argument
    bool serviceLeft;
};

void PrintTo(const ConnectCase& c, std::ostream* os) {
    *os << c.name;
}

class ConnectOutcome : public HandlerTest, public ::testing::WithParamInterface<ConnectCase> {};

TEST_P(ConnectOutcome, AnswersAndWaitsAsTheRunsGo) {
    const ConnectCase& c = GetParam();
    c.setup(fake);
    Answer a = call("connect", conf(kConf));
    if (c.errorCode.empty()) {
        expectSuccess(a, c.answer);
    } else {
        ASSERT_TRUE(a.isError());
        EXPECT_EQ(a.code, c.errorCode);
    }
    EXPECT_EQ(fake.sleeps, c.sleeps);
    EXPECT_EQ(fake.runImages(), c.runs);
    EXPECT_EQ(fake.serviceInstalled(), c.serviceLeft);
    // The configuration is written before the old service is touched, whatever follows.
    EXPECT_EQ(fake.files.count(fake.sharedDir + host::kPathSeparator + "kestrel.conf"), 1u);
}

const auto kInstall = std::string("wireguard.exe /installtunnelservice");
const auto kUninstall = std::string("wireguard.exe /uninstalltunnelservice");

INSTANTIATE_TEST_SUITE_P(
    Cases, ConnectOutcome,
    ::testing::Values(ConnectCase{"running_at_once",
                                  [](FakePlatform& f) { f.installWireGuard(); },
                                  Value(true),
                                  "",
                                  {},
                                  {kInstall},
                                  true},
                      // Removed through the service manager, then installed again.
                      ConnectCase{"old_service_replaced",
                                  [](FakePlatform& f) {
                                      f.installWireGuard();
                                      f.installService();
                                  },
                                  Value(true),
                                  "",
                                  {},
                                  {kInstall},
                                  true},
                      // A host that may not remove it has wireguard.exe do it (which asks).
                      ConnectCase{"old_service_replaced_without_rights",
                                  [](FakePlatform& f) {
                                      f.elevated = false;
                                      f.installWireGuard();
                                      f.installService();
                                  },
                                  Value(true),
                                  "",
                                  {},
                                  {kUninstall, kInstall},
                                  true},
                      // Seen after the fifth 500 ms pause.
                      ConnectCase{"running_after_2200ms",
                                  [](FakePlatform& f) {
                                      f.installWireGuard();
                                      f.wireguard.startsAfter = milliseconds(2200);
                                  },
                                  Value(true),
                                  "",
                                  pauses(5, 500),
                                  {kInstall},
                                  true},
                      ConnectCase{"running_after_12s_is_not_seen",
                                  [](FakePlatform& f) {
                                      f.installWireGuard();
                                      f.wireguard.startsAfter = milliseconds(12000);
                                  },
                                  Value(false),
                                  "",
                                  pauses(20, 500),
                                  {kInstall},
                                  true},
                      ConnectCase{"install_exit_code_1_is_no_error",
                                  [](FakePlatform& f) {
                                      f.installWireGuard();
                                      f.wireguard.installExit = 1;
                                  },
                                  Value(false),
                                  "",
                                  {},
                                  {kInstall},
                                  false},
                      // Still running at the 30 s limit: failed, left alone, no running poll.
                      ConnectCase{"install_never_ends",
                                  [](FakePlatform& f) {
                                      f.installWireGuard();
                                      f.wireguard.installHangs = true;
                                  },
                                  Value(false),
                                  "",
                                  {},
                                  {kInstall},
                                  false},
                      ConnectCase{
                          "wireguard_missing", [](FakePlatform&) {}, Value(), "no_kernel", {}, {}, false},
                      // The old service goes through the service manager, which needs no
                      // component file.
                      ConnectCase{"wireguard_missing_old_service",
                                  [](FakePlatform& f) { f.installService(); },
                                  Value(),
                                  "no_kernel",
                                  {},
                                  {},
                                  false},
                      // Without rights the uninstall cannot run; the old service gets 6 s to
                      // disappear and stays.
                      ConnectCase{"wireguard_missing_old_service_without_rights",
                                  [](FakePlatform& f) {
                                      f.elevated = false;
                                      f.installService();
                                  },
                                  Value(),
                                  "no_kernel",
                                  pauses(15, 400),
                                  {},
                                  true},
                      ConnectCase{"install_prompt_declined",
                                  [](FakePlatform& f) {
                                      f.installWireGuard();
                                      f.prompt = [](const std::string&, const std::vector<std::string>&) {
                                          return ElevatedStart::Status::Cancelled;
                                      };
                                  },
                                  Value(),
                                  "uac_cancelled",
                                  {},
                                  {},
                                  false},
                      // A declined uninstall is not reported: 6 s poll, then the install asks again.
                      ConnectCase{"uninstall_prompt_declined",
                                  [](FakePlatform& f) {
                                      f.elevated = false;
                                      f.installWireGuard();
                                      f.installService();
                                      f.prompt = [](const std::string&, const std::vector<std::string>& a) {
                                          return a.front() == "/uninstalltunnelservice"
                                                     ? ElevatedStart::Status::Cancelled
                                                     : ElevatedStart::Status::Started;
                                      };
                                  },
                                  Value(true),
                                  "",
                                  pauses(15, 400),
                                  {kInstall},
                                  true},
                      ConnectCase{"elevated_start_fails",
                                  [](FakePlatform& f) {
                                      f.installWireGuard();
                                      f.prompt = [](const std::string&, const std::vector<std::string>&) {
                                          return ElevatedStart::Status::Failed;
                                      };
                                  },
                                  Value(false),
                                  "",
                                  {},
                                  {},
                                  false},
                      ConnectCase{"uninstall_leaves_service_then_install_refused",
                                  [](FakePlatform& f) {
                                      f.elevated = false;
                                      f.installWireGuard();
                                      f.installService(std::nullopt);
                                      f.wireguard.uninstallRemoves = false;
                                  },
                                  Value(false),
                                  "",
                                  pauses(15, 400),
                                  {kUninstall, kInstall},
                                  true},
                      ConnectCase{"service_manager_unavailable",
                                  [](FakePlatform& f) {
                                      f.installWireGuard();
                                      f.managerUnavailable = true;
                                  },
                                  Value(false),
                                  "",
                                  pauses(20, 500),
                                  {kInstall},
                                  true}),
    [](const ::testing::TestParamInfo<ConnectCase>& info) { return std::string(info.param.name); });

TEST_F(Connect, UnwritableConfigurationLeavesTheOldServiceAlone) {
    fake.installWireGuard();
    fake.installService();
    ProcessId elevated = runningElevatedSingbox();
    fake.unwritable.insert(fake.sharedDir + host::kPathSeparator + "kestrel.conf");
    fake.unwritable.insert(fake.inComponents("kestrel.conf"));
    expectError(call("connect", conf(kConf)), "conf_io", "无法写入隧道配置，请检查磁盘权限");
    // The elevated sing-box was stopped before the write; nothing touched the service.
    EXPECT_FALSE(fake.isAlive(elevated));
    EXPECT_EQ(fake.runImages(), (std::vector<std::string>{"taskkill.exe /F"}));
    EXPECT_TRUE(fake.serviceInstalled());
}

// The configuration holds the tunnel's private key and the elevated install reads it: it goes
// into the protected folder or nowhere, never into the user's folder, where any program of the
// user's could read it or swap it before the install.
TEST_F(Connect, WithoutTheProtectedFolderTheConfigurationIsWrittenNowhere) {
    struct Case {
        const char* name;
        bool elevated;
        std::function<void(FakePlatform&)> block;
    };
    const std::vector<Case> cases = {
        // a host that is not elevated may not create files in the shared folder
        {"without_rights", false,
         [](FakePlatform& f) {
             f.addDir(f.sharedDir);
             f.unwritable.insert(f.sharedDir);
         }},
        {"folder_blocked_by_a_file", true, [](FakePlatform& f) { f.addFile(f.sharedDir, "not a folder"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform f;
        ChannelHarness ch(f.platform());
        f.elevated = c.elevated;
        f.installWireGuard();
        c.block(f);
        expectError(ch.call("connect", conf(kConf)), "conf_io", "无法写入隧道配置，请检查磁盘权限");
        EXPECT_FALSE(f.files.count(f.inComponents("kestrel.conf")));
        EXPECT_TRUE(f.runs.empty());
    }
}

TEST_F(Connect, StopsTheElevatedSingboxButLeavesTheFallbackProxy) {
    fake.installWireGuard();
    ProcessId elevated = runningElevatedSingbox();
    ProcessId proxy = runningProxy();
    ourSystemProxy();
    expectSuccess(call("connect", conf(kConf)), Value(true));
    EXPECT_FALSE(fake.isAlive(elevated));
    EXPECT_EQ(fake.runs.at(0).image(), "taskkill.exe");
    EXPECT_EQ(fake.runs.at(0).args, (std::vector<std::string>{"/F", "/PID", std::to_string(elevated)}));
    EXPECT_FALSE(fake.files.count(fake.inComponents("singbox.pid")));
    EXPECT_TRUE(fake.isAlive(proxy));
    EXPECT_EQ(reg("ProxyEnable"), host::RegValue(host::RegDword{1}));
}

TEST_F(Connect, WhileTheFallbackProxyRunsStatusStaysConnectedEvenIfTheTunnelFails) {
    fake.installWireGuard();
    fake.wireguard.installExit = 1;
    runningProxy();
    expectSuccess(call("connect", conf(kConf)), Value(false));
    expectSuccess(call("status"), Value("connected"));
}

// ---- disconnect ------------------------------------------------------------------------
class Disconnect : public HandlerTest {};

TEST_F(Disconnect, NothingRunningAnswersTrueAndTakesOurProxyDown) {
    ourSystemProxy();
    expectSuccess(call("disconnect"), Value(true));
    EXPECT_EQ(reg("ProxyEnable"), std::nullopt); // there was none before ours
    EXPECT_TRUE(fake.runs.empty());
}

TEST_F(Disconnect, TakesDownEverythingThatRuns) {
    fake.installWireGuard();
    fake.installService();
    ProcessId elevated = runningElevatedSingbox();
    ProcessId proxy = runningProxy();
    ourSystemProxy();
    expectSuccess(call("disconnect"), Value(true));
    EXPECT_FALSE(fake.serviceInstalled());
    EXPECT_FALSE(fake.isAlive(elevated));
    EXPECT_FALSE(fake.isAlive(proxy));
    EXPECT_EQ(fake.processes[proxy].terminatedWith, std::optional<std::uint32_t>(0));
    EXPECT_FALSE(fake.files.count(fake.inComponents("singbox.pid")));
    EXPECT_FALSE(fake.files.count(fake.inComponents("singbox-proxy.pid")));
    // the service went through the service manager, the elevated sing-box by taskkill
    EXPECT_EQ(fake.serviceRemovals, 1);
    EXPECT_EQ(fake.runImages(), (std::vector<std::string>{"taskkill.exe /F"}));
    EXPECT_TRUE(fake.sleeps.empty());
}

// The service manager stops and removes the tunnel service itself, so taking it down needs no
// wireguard.exe, genuine or not (without one, every disconnect used to leave the tunnel up).
TEST_F(Disconnect, StopsTheTunnelWithoutAnyComponentFile) {
    const std::vector<std::pair<const char*, std::function<void(FakePlatform&)>>> cases = {
        {"no_wireguard_at_all", [](FakePlatform&) {}},
        {"only_a_planted_one",
         [](FakePlatform& f) { f.addFile(f.inComponents("wireguard.exe"), "planted"); }},
        {"protected_copy_damaged",
         [](FakePlatform& f) { f.addFile(f.protectedCopy("wireguard.exe"), "damaged"); }},
    };
    for (const auto& [name, setup] : cases) {
        SCOPED_TRACE(name);
        FakePlatform f;
        ChannelHarness ch(f.platform());
        setup(f);
        f.installService();
        f.serviceStopTakes = milliseconds(700);
        expectSuccess(ch.call("disconnect"), Value(true));
        EXPECT_FALSE(f.serviceInstalled());
        EXPECT_TRUE(f.runs.empty());
        EXPECT_EQ(f.sleeps, pauses(2, 400));
        expectSuccess(ch.call("status"), Value("disconnected"));
    }
}

TEST_F(Disconnect, WaitsForTheServiceToStopRunning) {
    struct Case {
        const char* name;
        std::optional<milliseconds> stopsAfter; // nullopt: keeps running
        std::optional<milliseconds> runningFrom;
        Value answer;
        std::vector<milliseconds> sleeps;
    };
    const std::vector<Case> cases = {
        {"stops_after_1s", milliseconds(1000), milliseconds(0), Value(true), pauses(3, 400)},
        {"keeps_running", std::nullopt, milliseconds(0), Value(false), pauses(20, 400)},
        {"installed_but_stopped", std::nullopt, std::nullopt, Value(true), {}},
    };
    // Told to stop by the service manager, or (by a host without rights) by wireguard.exe.
    for (const Case& c : cases) {
        for (bool elevated : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (elevated ? " elevated" : " without rights"));
            FakePlatform f;
            ChannelHarness ch(f.platform());
            f.elevated = elevated;
            f.installWireGuard();
            f.installService(c.runningFrom);
            if (elevated) {
                f.serviceStopTakes = c.stopsAfter;
            } else {
                f.wireguard.uninstallRemoves = false;
                if (c.stopsAfter)
                    f.services["WireGuardTunnel$kestrel"].stopsAt = *c.stopsAfter;
            }
            expectSuccess(ch.call("disconnect"), c.answer);
            EXPECT_EQ(f.sleeps, c.sleeps);
            EXPECT_EQ(f.runImages(),
                      elevated ? std::vector<std::string>{} : std::vector<std::string>{kUninstall});
        }
    }
}

TEST_F(Disconnect, AFallbackProxyThatSurvivesItsTerminationAnswersFalse) {
    ProcessId proxy = runningProxy();
    fake.processes[proxy].survivesTermination = true;
    ourSystemProxy();
    expectSuccess(call("disconnect"), Value(false));
    EXPECT_TRUE(fake.isAlive(proxy));
    // The rest of the stop still happens: the id file goes and our system proxy is switched off.
    EXPECT_FALSE(fake.files.count(fake.inComponents("singbox-proxy.pid")));
    EXPECT_EQ(reg("ProxyEnable"), std::nullopt);
}

TEST_F(Disconnect, ElevatedSingboxThatSurvivesTaskkillIsForgottenButReported) {
    ProcessId elevated = runningElevatedSingbox();
    fake.prompt = [](const std::string& program, const std::vector<std::string>&) {
        return program.find("taskkill") != std::string::npos ? ElevatedStart::Status::Cancelled
                                                             : ElevatedStart::Status::Started;
    };
    // The id file goes even so, after which the host no longer sees the process.
    expectSuccess(call("disconnect"), Value(true));
    EXPECT_TRUE(fake.isAlive(elevated));
    EXPECT_FALSE(fake.files.count(fake.inComponents("singbox.pid")));
}

// ---- status ----------------------------------------------------------------------------
struct StatusCase {
    const char* name;
    std::function<void(FakePlatform&)> setup;
    const char* answer;
};

void PrintTo(const StatusCase& c, std::ostream* os) {
    *os << c.name;
}

class StatusOutcome : public HandlerTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StatusOutcome, ReadsTheStateAfresh) {
    GetParam().setup(fake);
    expectSuccess(call("status"), Value(GetParam().answer));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StatusOutcome,
    ::testing::Values(StatusCase{"nothing", [](FakePlatform&) {}, "disconnected"},
                      StatusCase{"service_running", [](FakePlatform& f) { f.installService(); }, "connected"},
                      StatusCase{"service_installed_not_running",
                                 [](FakePlatform& f) { f.installService(std::nullopt); }, "disconnected"},
                      StatusCase{"only_the_fallback_proxy",
                                 [](FakePlatform& f) { recordedProcess(f, "singbox-proxy.pid"); },
                                 "connected"},
                      StatusCase{"only_the_elevated_singbox",
                                 [](FakePlatform& f) { recordedProcess(f, "singbox.pid"); }, "connected"},
                      StatusCase{"dead_proxy_id",
                                 [](FakePlatform& f) {
                                     f.installSingbox();
                                     f.files[f.inComponents("singbox-proxy.pid")] =
                                         std::to_string(f.addProcess("sing-box.exe", false));
                                 },
                                 "disconnected"},
                      StatusCase{"service_manager_unavailable",
                                 [](FakePlatform& f) {
                                     f.installService();
                                     f.managerUnavailable = true;
                                 },
                                 "disconnected"}),
    [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

} // namespace
