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

#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace kes;
using namespace kes::test;
using namespace kes::test::fake_cases;
namespace standin = kes::host::standin;

namespace {

const std::string kServiceName = "WireGuardTunnel$kestrel";

// Something accepts connections on 127.0.0.1:`port`.
bool listening(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    ::close(fd);
    return ok;
}

// A program of the user's racing the host: runs `swap` over and over until destroyed.
class Swapper {
  public:
    explicit Swapper(std::function<void()> swap)
        : thread_([this, swap = std::move(swap)] {
              while (!stop_) {
                  swap();
                  ++rounds_;
                  std::this_thread::yield();
              }
          }) {}
    ~Swapper() {
        stop_ = true;
        thread_.join();
    }
    Swapper(const Swapper&) = delete;
    Swapper& operator=(const Swapper&) = delete;
    int rounds() const { return rounds_; }
    // A loaded machine may not run the thread for a while: the race is only tried once it runs.
    bool running() const {
        return eventually([this] { return rounds_ > 0; });
    }

  private:
    std::atomic<bool> stop_{false};
    std::atomic<int> rounds_{0};
    std::thread thread_;
};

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
        ::unsetenv("KES_FAKE_ELEVATED");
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

TEST_F(StandinFakes, TheTunnelsCountersComeFromItsServicesSocket) {
    fake_cases::theTunnelsCountersComeFromItsService(channel);
    // the socket went with the service
    EXPECT_FALSE(std::filesystem::exists(standin::serviceFile(kServiceName) + ".sock"));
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

// A program of the user's keeps renaming its own configuration over the names the host once
// wrote in the user's folder: the sing-box processes run on the host's configuration in its
// protected folder, and never listen where the planted one says.
TEST_F(StandinFakes, NoProgramOfTheUsersChoosesTheConfiguration) {
    const std::uint16_t planted = freePort();
    const std::string plantedJson = proxyConf(planted);
    Swapper swapper([&] {
        for (const char* name : {"singbox-proxy.json", "singbox.json"}) {
            const std::string swap = env.componentDir() + "/." + name + ".swap";
            std::ofstream(swap, std::ios::trunc) << plantedJson;
            std::rename(swap.c_str(), (env.componentDir() + "/" + name).c_str());
        }
    });
    ASSERT_TRUE(swapper.running());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (int round = 0; round < 10 && std::chrono::steady_clock::now() < deadline; ++round) {
        for (const char* method : {"connectProxy", "connectSingbox"}) {
            SCOPED_TRACE(std::string(method) + " round " + std::to_string(round));
            const std::uint16_t ours = freePort();
            ASSERT_EQ(call(method, conf(proxyConf(ours))).value, Value(true));
            EXPECT_TRUE(eventually([&] { return listening(ours); }));
            EXPECT_FALSE(listening(planted));
        }
    }
    EXPECT_GT(swapper.rounds(), 0);
    const std::string copies = env.stateDir() + "/ProgramData";
    EXPECT_TRUE(std::filesystem::exists(copies + "/singbox-proxy.json"));
    EXPECT_TRUE(std::filesystem::exists(copies + "/singbox.json"));
}

// A host without rights whose protected folder cannot be made (a file was put in its place),
// while a program of the user's swaps a planted script in and out of the user's folder between
// the genuine builds: the stand-in cannot hold a file against its owner's programs, so that host
// starts no component at all, never the script, and never writes "kestrel.conf", with its
// private key, where the user's programs could read or swap it.
TEST_F(StandinFakes, AHostWithoutTheProtectedFolderRunsNoSwappedProgram) {
    ::setenv("KES_FAKE_ELEVATED", "0", 1);
    std::filesystem::create_directories(env.stateDir());
    std::filesystem::remove_all(env.stateDir() + "/ProgramData");
    std::ofstream(env.stateDir() + "/ProgramData") << "in the way";
    const std::string marker = env.root() + "/ran";
    const std::string planted = env.root() + "/planted";
    std::ofstream(planted) << "#!/bin/sh\ntouch '" << marker << "'\n";
    std::filesystem::permissions(planted, std::filesystem::perms::owner_all);
    std::vector<std::pair<std::string, std::string>> swaps; // target, genuine build
    for (const char* name : {"wireguard.exe", "sing-box.exe"}) {
        const std::string target = env.componentDir() + "/" + name;
        const std::string genuine = env.root() + "/genuine-" + name;
        std::filesystem::create_hard_link(target, genuine);
        swaps.emplace_back(target, genuine);
    }
    bool plantNext = true;
    Swapper swapper([&] {
        for (const auto& [target, genuine] : swaps) {
            const std::string swap = target + ".swap";
            ::unlink(swap.c_str());
            if (::link((plantNext ? planted : genuine).c_str(), swap.c_str()) == 0)
                std::rename(swap.c_str(), target.c_str());
        }
        plantNext = !plantNext;
    });
    ASSERT_TRUE(swapper.running());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int rounds = 0;
    for (; rounds < 150 && std::chrono::steady_clock::now() < deadline; ++rounds) {
        EXPECT_EQ(call("connect", conf(tunnelConf())).code, "conf_io");
        EXPECT_EQ(call("connectProxy", conf(proxyConf(freePort()))).code, "no_fallback_kernel");
        EXPECT_EQ(call("kernelReady").value, Value(false));
        if (std::filesystem::exists(marker))
            break;
    }
    EXPECT_GT(swapper.rounds(), 0);
    EXPECT_FALSE(std::filesystem::exists(marker)) << "the planted script ran within " << rounds << " rounds";
    EXPECT_FALSE(std::filesystem::exists(env.componentDir() + "/kestrel.conf"));
    EXPECT_FALSE(service());
}

// Pid files naming a sing-box the host did not start: one of that name elsewhere (another
// user's, say), and one run from the host's own copy but started after the file was written
// (its id reused). Neither is counted, and a disconnect ends neither.
TEST_F(StandinFakes, APidFileNamesOnlyTheHostsOwnSingbox) {
    ASSERT_EQ(call("singboxReady").value, Value(true)); // the host's copy is made
    const std::string copy = env.stateDir() + "/ProgramData/sing-box.exe";
    const std::string elsewhere = env.root() + "/other/sing-box.exe";
    std::filesystem::create_directories(env.root() + "/other");
    placeComponent("sing-box.exe", elsewhere);
    const std::string json = env.root() + "/proxy.json";
    struct Case {
        const char* name;
        std::string program;
        std::chrono::seconds writtenBeforeNow; // the pid file's time
    };
    const std::vector<Case> cases = {
        {"same_name_elsewhere", elsewhere, std::chrono::seconds(0)},
        {"reused_id", copy, std::chrono::seconds(3600)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::ofstream(json, std::ios::trunc) << proxyConf(freePort());
        auto other = host::systemPlatform().processes.startHidden(c.program, {"run", "-c", json});
        ASSERT_TRUE(other);
        auto record = [&] {
            for (const char* pidFile : {"singbox-proxy.pid", "singbox.pid"}) {
                const std::string file = env.componentDir() + "/" + pidFile;
                std::ofstream(file, std::ios::trunc) << *other;
                const auto at = std::chrono::system_clock::now() - c.writtenBeforeNow;
                const auto sinceEpoch = at.time_since_epoch();
                timespec times[2];
                times[0].tv_sec = times[1].tv_sec =
                    static_cast<time_t>(std::chrono::duration_cast<std::chrono::seconds>(sinceEpoch).count());
                times[0].tv_nsec = times[1].tv_nsec = 0;
                ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
            }
        };
        record();
        EXPECT_EQ(call("proxyRunning").value, Value(false));
        EXPECT_EQ(call("status").value, Value("disconnected"));
        record();
        EXPECT_EQ(call("disconnect").value, Value(true));
        EXPECT_TRUE(standin::processExists(static_cast<pid_t>(*other)));
        host::systemPlatform().processes.terminate(*other, 0, std::chrono::seconds(2));
    }
}

// Without any genuine wireguard.exe left (the user's replaced by a planted one, the host's copy
// gone), a disconnect still takes the tunnel down: the service manager stops and removes it.
TEST_F(StandinFakes, DisconnectNeedsNoWireguardProgram) {
    const std::string marker = env.root() + "/ran";
    ASSERT_EQ(call("connect", conf(tunnelConf())).value, Value(true));
    ASSERT_TRUE(service());
    const pid_t daemon = service()->pid;
    const std::string wireguard = env.componentDir() + "/wireguard.exe";
    std::filesystem::remove(wireguard);
    std::filesystem::remove(env.stateDir() + "/ProgramData/wireguard.exe");
    std::ofstream(wireguard) << "#!/bin/sh\ntouch '" << marker << "'\n";
    std::filesystem::permissions(wireguard, std::filesystem::perms::owner_all);
    EXPECT_EQ(call("kernelReady").value, Value(false));
    EXPECT_EQ(call("disconnect").value, Value(true));
    EXPECT_FALSE(service());
    EXPECT_FALSE(standin::processExists(daemon));
    EXPECT_EQ(call("status").value, Value("disconnected"));
    EXPECT_FALSE(std::filesystem::exists(marker));
}

// Links planted under the names the host writes in the user's folder: the host's writes replace
// them, and the file they point at keeps its content and mode.
TEST_F(StandinFakes, PlantedLinksAreReplacedNotWrittenThrough) {
    const std::string outside = env.root() + "/outside.txt";
    const std::vector<std::string> names = {"singbox-proxy.pid", "singbox.pid", "singbox-proxy.json",
                                            "singbox.json", "kestrel.conf"};
    for (bool hard : {true, false}) {
        SCOPED_TRACE(hard ? "hard links" : "symbolic links");
        std::ofstream(outside, std::ios::trunc) << "the user's own file";
        ::chmod(outside.c_str(), 0640);
        for (const std::string& name : names) {
            const std::string link = env.componentDir() + "/" + name;
            std::filesystem::remove(link);
            if (hard)
                std::filesystem::create_hard_link(outside, link);
            else
                std::filesystem::create_symlink(outside, link);
        }
        ASSERT_EQ(call("connect", conf(tunnelConf())).value, Value(true));
        ASSERT_EQ(call("connectProxy", conf(proxyConf(freePort()))).value, Value(true));
        ASSERT_EQ(call("connectSingbox", conf(proxyConf(freePort()))).value, Value(true));
        struct stat st {};
        ASSERT_EQ(::stat(outside.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0640u);
        std::ifstream in(outside);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the user's own file");
        // the pid files are the host's own again
        for (const char* pidFile : {"singbox-proxy.pid", "singbox.pid"}) {
            ASSERT_EQ(::lstat((env.componentDir() + "/" + pidFile).c_str(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode));
        }
        EXPECT_EQ(call("disconnect").value, Value(true));
    }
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
