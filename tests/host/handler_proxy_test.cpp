// The sing-box processes and the system proxy against the in-memory machine.
#include "handler_fixture.h"

#include "host/core/call_arguments.h"

#include <functional>
#include <limits>

using namespace kes;
using namespace kes::test;
using host::ElevatedStart;
using host::RegDword;
using host::RegOther;
using host::RegText;
using host::RegValue;

namespace {

const std::string kJson = "{\"inbounds\":[]}\n";
const std::string kOverride = "<local>;127.0.0.1;localhost;*.local";

// ---- connectProxy ----------------------------------------------------------------------
class ConnectProxy : public HandlerTest {};

TEST_F(ConnectProxy, RefusesMissingConfigurationAndMissingSingbox) {
    const std::string tooBig(host::kMaxConfigurationBytes + 1, ' ');
    for (const Value& args : {Value(), conf(""), mapOf({{"conf", true}}), Value(""), conf(tooBig)}) {
        expectError(call("connectProxy", args), "bad_args", "sing-box json required");
        expectError(call("connectSingbox", args), "bad_args", "sing-box json required");
    }
    expectError(call("connectProxy", conf(kJson)), "no_fallback_kernel", "备用隧道内核未就绪");
    expectError(call("connectSingbox", conf(kJson)), "no_fallback_kernel", "备用隧道内核未就绪");
    EXPECT_TRUE(fake.processes.empty());
    EXPECT_FALSE(fake.files.count(fake.inProtected("singbox-proxy.json")));
}

TEST_F(ConnectProxy, StartsSingboxOnTheConfigurationWrittenByteForByte) {
    fake.installSingbox();
    for (const Value& args : {conf(kJson), Value(kJson)}) {
        expectSuccess(call("connectProxy", args), Value(true));
        // in the host's protected folder, never where a program of the user's could change it
        std::string confPath = fake.inProtected("singbox-proxy.json");
        EXPECT_EQ(fake.files[confPath], kJson); // no line-ending change here
        EXPECT_TRUE(fake.privateFiles.count(confPath));
        EXPECT_FALSE(fake.files.count(fake.inComponents("singbox-proxy.json")));
        ProcessId id = static_cast<ProcessId>(std::stoul(fake.files[fake.inComponents("singbox-proxy.pid")]));
        EXPECT_EQ(fake.files[fake.inComponents("singbox-proxy.pid")], std::to_string(id)); // digits only
        EXPECT_EQ(fake.processes[id].image, "sing-box.exe");
        EXPECT_EQ(fake.processes[id].args, (std::vector<std::string>{"run", "-c", confPath}));
        EXPECT_TRUE(fake.runs.empty()); // a direct child, no elevation
    }
}

TEST_F(ConnectProxy, ReplacesTheFirstProxyAndStopsTheElevatedOne) {
    ProcessId elevated = runningElevatedSingbox();
    expectSuccess(call("connectProxy", conf(kJson)), Value(true));
    ProcessId first = static_cast<ProcessId>(std::stoul(fake.files[fake.inComponents("singbox-proxy.pid")]));
    ourSystemProxy();
    expectSuccess(call("connectProxy", conf(kJson)), Value(true));
    ProcessId second = static_cast<ProcessId>(std::stoul(fake.files[fake.inComponents("singbox-proxy.pid")]));
    EXPECT_NE(first, second);
    EXPECT_FALSE(fake.isAlive(first));
    EXPECT_EQ(fake.processes[first].terminatedWith, std::optional<std::uint32_t>(0));
    EXPECT_TRUE(fake.isAlive(second));
    EXPECT_FALSE(fake.isAlive(elevated));
    EXPECT_EQ(reg("ProxyEnable"), std::nullopt); // ours was taken down before the start
}

TEST_F(ConnectProxy, FailuresAfterTheCleanUp) {
    ProcessId old = runningProxy();
    ourSystemProxy();
    fake.startFails = true;
    expectError(call("connectProxy", conf(kJson)), "launch_failed", "备用通道启动失败");
    EXPECT_FALSE(fake.isAlive(old));
    EXPECT_FALSE(fake.files.count(fake.inComponents("singbox-proxy.pid")));
    EXPECT_EQ(reg("ProxyEnable"), std::nullopt);

    fake.startFails = false;
    fake.unwritable.insert(fake.inProtected("singbox-proxy.json"));
    expectError(call("connectProxy", conf(kJson)), "conf_io", "无法写入备用通道配置");
}

// sing-box refusing its configuration ends at once: the call watches the start for a while and
// answers false, with no record left, as soon as the process is gone.
TEST_F(ConnectProxy, AProxyThatEndsWhileItsStartIsWatchedDidNotStart) {
    struct Case {
        const char* name;
        std::optional<milliseconds> livesFor;
        bool started;
        milliseconds watched;
    };
    const std::vector<Case> cases = {
        {"ends_at_once", milliseconds(0), false, milliseconds(0)},
        {"ends_within_the_watch", milliseconds(120), false, milliseconds(150)},
        {"ends_just_before_its_end", milliseconds(499), false, milliseconds(500)},
        {"ends_after_it", milliseconds(501), true, milliseconds(500)},
        {"keeps_running", std::nullopt, true, milliseconds(500)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform f;
        ChannelHarness ch(f.platform());
        f.installSingbox();
        f.startedLiveFor = c.livesFor;
        expectSuccess(ch.call("connectProxy", conf(kJson)), Value(c.started));
        EXPECT_EQ(f.slept(), c.watched);
        EXPECT_EQ(f.files.count(f.inComponents("singbox-proxy.pid")), c.started ? 1u : 0u);
        EXPECT_EQ(f.files.count(f.inProtected("singbox-proxy.json")), 1u); // kept to see why
        expectSuccess(ch.call("proxyRunning"), Value(c.started));
        expectSuccess(ch.call("status"), Value(c.started ? "connected" : "disconnected"));
    }
}

// ---- pid files and reused ids ----------------------------------------------------------
TEST_F(HandlerTest, ProxyRunningReadsThePidFile) {
    fake.installSingbox();
    ProcessId live = fake.addProcess(fake.protectedCopy("sing-box.exe"));
    ProcessId dead = fake.addProcess(fake.protectedCopy("sing-box.exe"), false);
    const std::vector<std::pair<std::optional<std::string>, bool>> cases = {
        {std::nullopt, false},
        {"", false},
        {"abc", false},
        {std::to_string(dead), false},
        {std::to_string(live), true},
        {" \t\n" + std::to_string(live), true},
        {std::to_string(live) + "\r\n", true},
        {std::to_string(live) + "junk", true},
        {"-" + std::to_string(live), false},
        {"0", false},
        {"99999999999999999999", false},
    };
    for (const auto& [content, alive] : cases) {
        SCOPED_TRACE(content.value_or("(no file)"));
        if (content)
            fake.files[fake.inComponents("singbox-proxy.pid")] = *content;
        else
            fake.files.erase(fake.inComponents("singbox-proxy.pid"));
        expectSuccess(call("proxyRunning"), Value(alive));
    }
}

TEST_F(HandlerTest, AReusedIdIsNeitherCountedNorEnded) {
    ProcessId proxyId = recordedProcess(fake, "singbox-proxy.pid", "notepad.exe");
    ProcessId elevatedId = recordedProcess(fake, "singbox.pid", "explorer.exe");
    expectSuccess(call("status"), Value("disconnected"));
    EXPECT_FALSE(fake.files.count(fake.inComponents("singbox-proxy.pid")));
    EXPECT_FALSE(fake.files.count(fake.inComponents("singbox.pid")));

    fake.files[fake.inComponents("singbox-proxy.pid")] = std::to_string(proxyId);
    fake.files[fake.inComponents("singbox.pid")] = std::to_string(elevatedId);
    expectSuccess(call("disconnect"), Value(true));
    EXPECT_TRUE(fake.isAlive(proxyId));
    EXPECT_TRUE(fake.isAlive(elevatedId));
    EXPECT_TRUE(fake.runs.empty()); // no taskkill for somebody else's program
}

// A pid file lies in the user's folder, so any program of the user's can write one: whatever it
// names, only a process the host started is counted and ended, one that runs the host's own copy
// of sing-box and started no later than the file was written.
TEST_F(HandlerTest, APidFileCountsOnlyForTheHostsOwnSingbox) {
    struct Case {
        const char* name;
        std::function<std::string(const FakePlatform&)> program;
        bool elevated;
        milliseconds startedAt; // the file is written at 0
        bool ours;
    };
    auto copy = [](const FakePlatform& f) { return f.protectedCopy("sing-box.exe"); };
    auto usersFile = [](const FakePlatform& f) { return f.inComponents("sing-box.exe"); };
    const std::vector<Case> cases = {
        {"our_copy", copy, true, milliseconds(0), true},
        {"another_users_sing_box",
         [](const FakePlatform&) {
             return path({"users", "b", "sing-box.exe"});
         },
         true, milliseconds(0), false},
        {"bare_name_only", [](const FakePlatform&) { return std::string("sing-box.exe"); }, true,
         milliseconds(0), false},
        {"the_users_file_to_an_elevated_host", usersFile, true, milliseconds(0), false},
        // a host without rights starts the user's own file (held): that one is its own
        {"the_users_file_to_a_host_without_rights", usersFile, false, milliseconds(0), true},
        {"started_after_the_file_was_written", copy, true, milliseconds(5000), false},
        {"started_within_the_clocks_leeway", copy, true, milliseconds(900), true},
    };
    for (const char* pidFile : {"singbox-proxy.pid", "singbox.pid"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(pidFile) + " " + c.name);
            FakePlatform f;
            ChannelHarness ch(f.platform());
            f.elevated = c.elevated;
            f.installSingbox();
            f.now = c.startedAt;
            ProcessId id = f.addProcess(c.program(f));
            f.files[f.inComponents(pidFile)] = std::to_string(id);
            f.fileTimes[f.inComponents(pidFile)] = milliseconds(0);
            expectSuccess(ch.call("status"), Value(c.ours ? "connected" : "disconnected"));
            EXPECT_EQ(f.files.count(f.inComponents(pidFile)), c.ours ? 1u : 0u);
            f.files[f.inComponents(pidFile)] = std::to_string(id);
            f.fileTimes[f.inComponents(pidFile)] = milliseconds(0);
            expectSuccess(ch.call("disconnect"), Value(true));
            EXPECT_EQ(f.isAlive(id), !c.ours);
            EXPECT_EQ(f.runs.empty(), std::string(pidFile) == "singbox-proxy.pid" || !c.ours); // taskkill
        }
    }
}

TEST_F(HandlerTest, StopElevatedSingboxKeepsAZeroIdAndDropsADeadOne) {
    fake.files[fake.inComponents("singbox.pid")] = "0";
    call("disconnect");
    EXPECT_EQ(fake.files[fake.inComponents("singbox.pid")], "0");
    fake.files[fake.inComponents("singbox.pid")] = std::to_string(fake.addProcess("sing-box.exe", false));
    call("disconnect");
    EXPECT_FALSE(fake.files.count(fake.inComponents("singbox.pid")));
    EXPECT_TRUE(fake.runs.empty());
}

// ---- connectSingbox --------------------------------------------------------------------
class ConnectSingbox : public HandlerTest {};

TEST_F(ConnectSingbox, RemovesTheTunnelRunsElevatedAndChecksAfterThePause) {
    fake.installSingbox();
    fake.installWireGuard();
    fake.installService();
    ProcessId older = runningElevatedSingbox();
    ProcessId proxy = runningProxy();
    ourSystemProxy();
    expectSuccess(call("connectSingbox", conf(kJson)), Value(true));
    EXPECT_FALSE(fake.serviceInstalled());
    EXPECT_FALSE(fake.isAlive(older));
    EXPECT_EQ(fake.files[fake.inProtected("singbox.json")], kJson);
    EXPECT_TRUE(fake.privateFiles.count(fake.inProtected("singbox.json")));
    EXPECT_FALSE(fake.files.count(fake.inComponents("singbox.json")));
    ProcessId id = static_cast<ProcessId>(std::stoul(fake.files[fake.inComponents("singbox.pid")]));
    EXPECT_TRUE(fake.isAlive(id));
    EXPECT_EQ(fake.runs.back().args,
              (std::vector<std::string>{"run", "-c", fake.inProtected("singbox.json")}));
    EXPECT_EQ(fake.sleeps, std::vector<milliseconds>{milliseconds(1200)});
    EXPECT_TRUE(fake.isAlive(proxy)); // the fallback proxy and the system proxy stay
    EXPECT_EQ(reg("ProxyEnable"), RegValue(RegDword{1}));
}

TEST_F(ConnectSingbox, Outcomes) {
    struct Case {
        const char* name;
        ElevatedStart::Status prompt;
        std::optional<milliseconds> livesFor;
        bool confWritable;
        std::string errorCode;
        Value answer;
    };
    const std::vector<Case> cases = {
        {"declined", ElevatedStart::Status::Cancelled, std::nullopt, true, "uac_cancelled", Value()},
        {"start_failed", ElevatedStart::Status::Failed, std::nullopt, true, "launch_failed", Value()},
        {"conf_unwritable", ElevatedStart::Status::Started, std::nullopt, false, "conf_io", Value()},
        {"dies_within_the_pause", ElevatedStart::Status::Started, milliseconds(500), true, "", Value(false)},
        {"lives", ElevatedStart::Status::Started, std::nullopt, true, "", Value(true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform f;
        ChannelHarness ch(f.platform());
        f.installSingbox();
        f.prompt = [&c](const std::string&, const std::vector<std::string>&) { return c.prompt; };
        f.startedLiveFor = c.livesFor;
        if (!c.confWritable)
            f.unwritable.insert(f.inProtected("singbox.json"));
        Answer a = ch.call("connectSingbox", conf(kJson));
        if (c.errorCode.empty())
            expectSuccess(a, c.answer);
        else
            EXPECT_EQ(a.code, c.errorCode);
        EXPECT_EQ(a.isError() && a.code == "uac_cancelled", c.errorCode == "uac_cancelled");
    }
}

// ---- the system proxy ------------------------------------------------------------------
// The port under "port", or the default where no integer is given.
TEST_F(HandlerTest, SetProxyPortRules) {
    const std::vector<std::pair<Value, std::string>> cases = {
        {Value(), "127.0.0.1:10810"},
        {mapOf({{"port", std::int32_t(8888)}}), "127.0.0.1:8888"},
        {mapOf({{"port", "8888"}}), "127.0.0.1:10810"},
        {mapOf({{"port", true}}), "127.0.0.1:10810"},
        {mapOf({{"other", std::int32_t(1)}}), "127.0.0.1:10810"},
        {Value(std::int32_t(8888)), "127.0.0.1:10810"},
        {mapOf({{"port", std::int32_t(1)}}), "127.0.0.1:1"},
        {mapOf({{"port", std::int32_t(65535)}}), "127.0.0.1:65535"},
        {mapOf({{"port", std::int64_t(10820)}}), "127.0.0.1:10820"},
        {mapOf({{"port", std::int64_t(65535)}}), "127.0.0.1:65535"},
    };
    for (const auto& [args, server] : cases) {
        SCOPED_TRACE(server);
        expectSuccess(call("setProxy", args), Value(true));
        EXPECT_EQ(reg("ProxyEnable"), RegValue(RegDword{1}));
        EXPECT_EQ(reg("ProxyServer"), RegValue(RegText{server}));
        EXPECT_EQ(reg("ProxyOverride"), RegValue(RegText{kOverride}));
    }
    EXPECT_EQ(fake.announcements, static_cast<int>(cases.size()));
}

// An integer that is no TCP port is refused before anything is touched; a 64-bit one is taken as
// it is, not cut to 32 bits (2^32 + 10820 would otherwise point the system at 10820).
TEST_F(HandlerTest, SetProxyRefusesPortsOutside1To65535) {
    const std::vector<std::pair<const char*, Value>> cases = {
        {"0", Value(std::int32_t(0))},
        {"-1", Value(std::int32_t(-1))},
        {"65536", Value(std::int32_t(65536))},
        {"int32 min", Value(std::numeric_limits<std::int32_t>::min())},
        {"int32 max", Value(std::numeric_limits<std::int32_t>::max())},
        {"99999999999", Value(std::int64_t(99999999999LL))},
        {"2^32 + 10820", Value(std::int64_t(0x100000000LL + 10820))},
        {"2^32 - 1", Value(std::int64_t(0xffffffffLL))},
        {"int64 0", Value(std::int64_t(0))},
        {"int64 -1", Value(std::int64_t(-1))},
        {"int64 65536", Value(std::int64_t(65536))},
        {"int64 min", Value(std::numeric_limits<std::int64_t>::min())},
    };
    setRegistry("ProxyEnable", RegDword{0});
    setRegistry("ProxyServer", RegText{"10.1.2.3:8080"});
    const auto before = fake.registry;
    for (const auto& [name, port] : cases) {
        SCOPED_TRACE(name);
        expectError(call("setProxy", mapOf({{"port", port}})), "bad_args", "port 1-65535 required");
        EXPECT_EQ(fake.registry, before);
    }
    EXPECT_EQ(fake.announcements, 0);
}

TEST_F(HandlerTest, ASettingsKeyThatCannotBeOpened) {
    fake.lockedKeys.insert(kSettingsKey);
    expectSuccess(call("setProxy"), Value(false));
    expectSuccess(call("clearProxy"), Value(false));
    expectSuccess(call("status"), Value("disconnected"));
    expectSuccess(call("disconnect"), Value(true));
    EXPECT_EQ(fake.announcements, 0);
}

TEST_F(HandlerTest, TheUsersOwnProxyIsPutBackExactly) {
    struct Case {
        const char* name;
        std::map<std::string, RegValue> before;
    };
    const std::vector<Case> cases = {
        {"enabled_proxy", {{"ProxyEnable", RegDword{1}}, {"ProxyServer", RegText{"10.1.2.3:8080"}}}},
        {"disabled_with_override",
         {{"ProxyEnable", RegDword{0}},
          {"ProxyServer", RegText{"corp:3128"}},
          {"ProxyOverride", RegText{"*.corp"}}}},
        {"nothing_set", {}},
        {"odd_types", {{"ProxyEnable", RegText{"1"}}, {"ProxyServer", RegOther{2, {'a', 0, 0, 0}}}}},
    };
    for (const Case& c : cases) {
        for (const char* undo : {"disconnect", "clearProxy", "status"}) {
            SCOPED_TRACE(std::string(c.name) + " undone by " + undo);
            FakePlatform f;
            ChannelHarness ch(f.platform());
            f.registry[kSettingsKey] = c.before;
            f.registry[kSettingsKey]["Unrelated"] = RegText{"stays"};
            expectSuccess(ch.call("setProxy"), Value(true));
            expectSuccess(ch.call("setProxy", mapOf({{"port", std::int32_t(10811)}})),
                          Value(true)); // still ours
            EXPECT_EQ(f.regGet(kSettingsKey, "ProxyServer"), RegValue(RegText{"127.0.0.1:10811"}));
            ch.call(undo);
            auto after = c.before;
            after["Unrelated"] = RegText{"stays"};
            EXPECT_EQ(f.registry[kSettingsKey], after);
        }
    }
}

TEST_F(HandlerTest, AProxyThatIsNotOursIsNeverSwitchedOff) {
    setRegistry("ProxyEnable", RegDword{1});
    setRegistry("ProxyServer", RegText{"10.1.2.3:8080"});
    auto before = fake.registry[kSettingsKey];
    for (int i = 0; i < 10; ++i)
        expectSuccess(call("status"), Value("disconnected"));
    expectSuccess(call("clearProxy"), Value(true));
    expectSuccess(call("disconnect"), Value(true));
    EXPECT_EQ(fake.registry[kSettingsKey], before);
    EXPECT_EQ(fake.announcements, 0);
}

TEST_F(HandlerTest, OurProxyWithoutASaveIsSwitchedOffOnly) {
    // As an older client left it: our value, nothing saved.
    setRegistry("ProxyEnable", RegDword{1});
    setRegistry("ProxyServer", RegText{"127.0.0.1:10810"});
    setRegistry("ProxyOverride", RegText{kOverride});
    expectSuccess(call("clearProxy"), Value(true));
    EXPECT_EQ(reg("ProxyEnable"), RegValue(RegDword{0}));
    EXPECT_EQ(reg("ProxyServer"), RegValue(RegText{"127.0.0.1:10810"}));
    EXPECT_EQ(reg("ProxyOverride"), RegValue(RegText{kOverride}));
    EXPECT_EQ(fake.announcements, 1);
}

TEST_F(HandlerTest, StatusTakesDownOnlyOurStaleProxy) {
    struct Case {
        const char* name;
        RegValue enable;
        bool proxyAlive;
        bool cleared;
    };
    const std::vector<Case> cases = {
        {"ours_proxy_dead", RegDword{1}, false, true},
        {"ours_proxy_alive", RegDword{1}, true, false},
        {"ours_disabled", RegDword{0}, false, false},
        {"enable_as_text", RegText{"1"}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePlatform f;
        ChannelHarness ch(f.platform());
        f.registry[kSettingsKey] = {{"ProxyEnable", c.enable}, {"ProxyServer", RegText{"127.0.0.1:10810"}}};
        if (c.proxyAlive)
            recordedProcess(f, "singbox-proxy.pid");
        ch.call("status");
        EXPECT_EQ(f.regGet(kSettingsKey, "ProxyEnable") != c.enable, c.cleared);
    }
}

TEST_F(HandlerTest, ClearProxyStopsTheFallbackProxy) {
    ProcessId proxy = runningProxy();
    ourSystemProxy();
    expectSuccess(call("clearProxy"), Value(true));
    EXPECT_FALSE(fake.isAlive(proxy));
    EXPECT_FALSE(fake.files.count(fake.inComponents("singbox-proxy.pid")));
    EXPECT_EQ(reg("ProxyEnable"), std::nullopt);
}

} // namespace
