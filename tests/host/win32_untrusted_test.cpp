// The Win32 layer and the handler under wine against what a program of the user's can put in the
// host's way: links under the names the host writes, a component file swapped between the host's
// check and its start, pid files naming someone else's process, a tunnel service with no
// wireguard.exe left to remove it.
#include "win32_test_support.h"

#include "host/platform/win32/wide.h"

// windows.h first: the other Windows headers need its types.
#include <windows.h>

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace kes;
using namespace kes::host;
using namespace kes::test::win32;
using kes::host::win32::toWide;
namespace fs = std::filesystem;

namespace {

const std::string kServiceName = "WireGuardTunnel$kestrel";

// ---- files -----------------------------------------------------------------------------
// A hard or symbolic link named like one of the host's files, pointing at a file outside: the
// write replaces the link, and the outside file keeps what it held.
void expectALinkReplaced(bool hard) {
    TempDir dir;
    fs::create_directories(fs::u8path(dir / "components"));
    const std::string outside = dir / "outside.txt";
    const std::string name = dir / "components\\singbox-proxy.pid";
    for (FilePrivacy privacy : {FilePrivacy::Normal, FilePrivacy::Private}) {
        SCOPED_TRACE(privacy == FilePrivacy::Private ? "private" : "normal");
        std::ofstream(fs::u8path(outside), std::ios::trunc) << "the user's own file";
        bool linked = hard ? CreateHardLinkW(toWide(name).c_str(), toWide(outside).c_str(), nullptr)
                           : CreateSymbolicLinkW(toWide(name).c_str(), toWide(outside).c_str(),
                                                 SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE);
        // wine 8 answers a symbolic link's creation with success and makes none
        if (!linked || slurp(name) != "the user's own file")
            GTEST_SKIP() << "no " << (hard ? "hard" : "symbolic") << " link leads to the file here (error "
                         << GetLastError() << "); only real Windows shows this case";
        ASSERT_TRUE(sys().files.writeFile(name, "4242", privacy));
        EXPECT_EQ(slurp(outside), "the user's own file");
        EXPECT_EQ(slurp(name), "4242");
        auto entries = sys().files.list(dir / "components");
        ASSERT_TRUE(entries);
        ASSERT_EQ(entries->size(), 1u); // no new file left beside it
        EXPECT_EQ(entries->front().name, "singbox-proxy.pid");
        EXPECT_FALSE(entries->front().link);
        ASSERT_TRUE(DeleteFileW(toWide(name).c_str()));
    }
}

TEST(Win32Files, AWriteReplacesAHardLinkAndNeverWritesThroughIt) {
    expectALinkReplaced(true);
}

TEST(Win32Files, AWriteReplacesASymbolicLinkAndNeverWritesThroughIt) {
    expectALinkReplaced(false);
}

TEST(Win32Files, AWriteThatCannotTakeThePlaceLeavesNothing) {
    TempDir dir;
    fs::create_directories(fs::u8path(dir / "components\\singbox.json")); // a folder in the way
    EXPECT_FALSE(sys().files.writeFile(dir / "components\\singbox.json", "{}", FilePrivacy::Private));
    EXPECT_FALSE(sys().files.writeFile(dir / "missing\\singbox.json", "{}", FilePrivacy::Private));
    auto entries = sys().files.list(dir / "components");
    ASSERT_TRUE(entries);
    EXPECT_EQ(entries->size(), 1u);
}

// Held, a file can be read and started, but not written, replaced, renamed or deleted; a file
// someone has open for writing cannot be held at all.
TEST(Win32Files, AHeldFileStaysWhatWasChecked) {
    TempDir dir;
    const std::string file = dir / "sing-box.exe";
    const std::string other = dir / "planted.exe";
    ASSERT_TRUE(CopyFileW(toWide(childExe()).c_str(), toWide(file).c_str(), FALSE));
    ASSERT_TRUE(CopyFileW(toWide(plantedExe()).c_str(), toWide(other).c_str(), FALSE));
    std::string seen;
    auto hold = sys().files.holdUnchanged(file, 1 << 26, [&](std::string_view piece) { seen.append(piece); });
    ASSERT_TRUE(hold);
    EXPECT_EQ(seen, slurp(childExe()));

    HANDLE writer = CreateFileW(toWide(file).c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
    if (writer != INVALID_HANDLE_VALUE)
        CloseHandle(writer);
    EXPECT_FALSE(MoveFileExW(toWide(other).c_str(), toWide(file).c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_FALSE(MoveFileExW(toWide(file).c_str(), toWide(dir / "moved.exe").c_str(), 0));
    EXPECT_FALSE(DeleteFileW(toWide(file).c_str()));
    EXPECT_EQ(slurp(file), slurp(childExe()));
    // what the host does with it while it holds it
    auto started = sys().processes.startHidden(file, {"sleep", "10", "0"});
    ASSERT_TRUE(started);
    EXPECT_TRUE(sys().processes.runsProgram(*started, file));

    hold.reset();
    EXPECT_TRUE(eventually([&] { return !sys().processes.alive(*started); }));
    EXPECT_TRUE(MoveFileExW(toWide(other).c_str(), toWide(file).c_str(), MOVEFILE_REPLACE_EXISTING));

    HANDLE open = CreateFileW(toWide(file).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(open, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(sys().files.holdUnchanged(file, 1 << 26, [](std::string_view) {}));
    CloseHandle(open);
    EXPECT_FALSE(sys().files.holdUnchanged(dir / "none.exe", 1 << 26, [](std::string_view) {}));
    EXPECT_FALSE(sys().files.holdUnchanged(dir.path(), 1 << 26, [](std::string_view) {}));
}

// ---- processes -------------------------------------------------------------------------
TEST(Win32Processes, StartTimesAndFileTimesShareOneClock) {
    TempDir dir;
    const auto before = std::chrono::system_clock::now();
    auto child = sys().processes.startHidden(childExe(), {"sleep", "5000", "0"});
    ASSERT_TRUE(child);
    const std::string file = dir / "singbox-proxy.pid";
    ASSERT_TRUE(sys().files.writeFile(file, std::to_string(*child), FilePrivacy::Normal));
    const auto after = std::chrono::system_clock::now();
    auto started = sys().processes.startTime(*child);
    auto written = sys().files.modifiedTime(file);
    ASSERT_TRUE(started && written);
    const auto tick = std::chrono::milliseconds(50); // both clocks are coarse
    EXPECT_GT(*started, before - tick);
    EXPECT_LT(*started, after + tick);
    EXPECT_GT(*written, before - tick);
    EXPECT_LT(*written, after + tick);
    EXPECT_LE(*started, *written + tick);
    // the whole image path, compared as Windows compares file names
    std::string upper = childExe();
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(sys().processes.runsProgram(*child, upper));
    EXPECT_FALSE(sys().processes.runsProgram(*child, dir / "win32_child.exe"));
    EXPECT_FALSE(sys().processes.runsProgram(*child, "sing-box.exe")); // in the current folder
    sys().processes.terminate(*child, 0, std::chrono::seconds(2));
    EXPECT_FALSE(sys().processes.startTime(0xfffffff0u));
    EXPECT_FALSE(sys().files.modifiedTime(dir / "none"));
}

// ---- services --------------------------------------------------------------------------
// A running "WireGuardTunnel$kestrel" service (the child program plays it) for the time of a test.
class TunnelService {
  public:
    TunnelService() {
        SC_HANDLE m = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT | SC_MANAGER_CREATE_SERVICE);
        if (!m) {
            error_ = "no service manager (error " + std::to_string(GetLastError()) + ")";
            return;
        }
        std::wstring command = L"\"" + toWide(childExe()) + L"\" service " + toWide(kServiceName);
        SC_HANDLE s =
            CreateServiceW(m, toWide(kServiceName).c_str(), L"Kestrel test tunnel", SERVICE_ALL_ACCESS,
                           SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE,
                           command.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
        if (!s) {
            error_ = "the service cannot be made (error " + std::to_string(GetLastError()) + ")";
            CloseServiceHandle(m);
            return;
        }
        // A wine just started locks the database for a while as it starts its own services.
        DWORD startError = 0;
        eventually([&] {
            startError = StartServiceW(s, 0, nullptr) ? 0 : GetLastError();
            return startError != ERROR_SERVICE_DATABASE_LOCKED;
        });
        if (startError != 0)
            error_ = "the service does not start (error " + std::to_string(startError) + ")";
        CloseServiceHandle(s);
        CloseServiceHandle(m);
        if (error_.empty() &&
            !eventually([] { return sys().services.query(kServiceName) == ServiceState::Running; }))
            error_ = "the service does not run";
    }
    ~TunnelService() { // a test that failed leaves none behind
        SC_HANDLE m = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
        SC_HANDLE s = m ? OpenServiceW(m, toWide(kServiceName).c_str(), SERVICE_STOP | DELETE) : nullptr;
        if (s) {
            SERVICE_STATUS status{};
            ControlService(s, SERVICE_CONTROL_STOP, &status);
            DeleteService(s);
            CloseServiceHandle(s);
        }
        if (m)
            CloseServiceHandle(m);
        eventually([] { return sys().services.query(kServiceName) == ServiceState::NotInstalled; });
    }
    TunnelService(const TunnelService&) = delete;
    TunnelService& operator=(const TunnelService&) = delete;
    // Empty when the service runs.
    const std::string& error() const { return error_; }

  private:
    std::string error_;
};

TEST(Win32Services, AServiceIsStoppedAndRemovedThroughTheServiceManager) {
    EXPECT_EQ(sys().services.remove("KestrelNoSuchService"), ServiceRemoval::NotInstalled);
    TunnelService service;
    if (!service.error().empty())
        GTEST_SKIP() << service.error();
    EXPECT_EQ(sys().services.remove(kServiceName), ServiceRemoval::Removed);
    EXPECT_TRUE(eventually([] { return sys().services.query(kServiceName) == ServiceState::NotInstalled; }));
}

// ---- the handler -----------------------------------------------------------------------
// With no wireguard.exe at all, a disconnect still takes the tunnel service down.
TEST_F(Win32Handler, DisconnectNeedsNoWireguardProgram) {
    TunnelService service;
    if (!service.error().empty())
        GTEST_SKIP() << service.error();
    EXPECT_EQ(channel.call("kernelReady").value, Value(false));
    EXPECT_EQ(channel.call("status").value, Value("connected"));
    EXPECT_EQ(channel.call("disconnect").value, Value(true));
    EXPECT_EQ(sys().services.query(kServiceName), ServiceState::NotInstalled);
    EXPECT_EQ(channel.call("status").value, Value("disconnected"));
}

// Pid files naming a process the host did not start: a program of that name elsewhere (another
// user's, say), and one run from the host's own copy but started after the file was written (its
// id reused). Neither is counted, and a disconnect ends neither.
TEST_F(Win32Handler, APidFileNamesOnlyTheHostsOwnSingbox) {
    install("sing-box.exe");
    ASSERT_EQ(channel.call("singboxReady").value, Value(true)); // the host's copy is made
    fs::create_directories(fs::u8path(local / "other"));
    const std::string elsewhere = local / "other\\sing-box.exe";
    ASSERT_TRUE(CopyFileW(toWide(childExe()).c_str(), toWide(elsewhere).c_str(), FALSE));
    struct Case {
        const char* name;
        std::string program;
        bool writtenAnHourAgo;
    };
    const std::vector<Case> cases = {
        {"same_name_elsewhere", elsewhere, false},
        {"reused_id", inProtected("sing-box.exe"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto other = sys().processes.startHidden(c.program, {"sleep", "5000", "0"});
        ASSERT_TRUE(other);
        auto record = [&] {
            for (const char* pidFile : {"\\singbox-proxy.pid", "\\singbox.pid"}) {
                const std::string file = local / "Kestrel" + pidFile;
                std::ofstream(fs::u8path(file), std::ios::trunc) << *other;
                if (!c.writtenAnHourAgo)
                    continue;
                HANDLE h = CreateFileW(toWide(file).c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
                ASSERT_NE(h, INVALID_HANDLE_VALUE);
                FILETIME now{};
                GetSystemTimeAsFileTime(&now);
                ULARGE_INTEGER t{};
                t.LowPart = now.dwLowDateTime;
                t.HighPart = now.dwHighDateTime;
                t.QuadPart -= 3600ull * 10000000ull;
                FILETIME then{t.LowPart, t.HighPart};
                EXPECT_TRUE(SetFileTime(h, nullptr, nullptr, &then));
                CloseHandle(h);
            }
        };
        record();
        EXPECT_EQ(channel.call("proxyRunning").value, Value(false));
        EXPECT_EQ(channel.call("status").value, Value("disconnected"));
        record();
        EXPECT_EQ(channel.call("disconnect").value, Value(true));
        EXPECT_TRUE(sys().processes.alive(*other));
        sys().processes.terminate(*other, 0, std::chrono::seconds(2));
    }
}

// The machine as a host without administrator rights sees it (wine runs every program
// elevated), its protected folder blocked by a file of that name.
class WithoutRights final : public Elevation {
  public:
    ElevatedStart runElevated(const std::string& program, const std::vector<std::string>& args) override {
        return sys().elevation.runElevated(program, args);
    }
    ElevatedStart::Status relaunchElevated(const std::string& program,
                                           const std::vector<std::string>& args) override {
        return sys().elevation.relaunchElevated(program, args);
    }
    bool processElevated() override { return false; }
};

// The real file system, where a program of the user's tries to swap the planted program in for
// the genuine one each time the host writes the proxy's configuration: the host does that after
// its check of the program and before the start, so every round hits the race's window.
class SwapInTheWindow final : public FileSystem {
  public:
    SwapInTheWindow(std::string target, std::string aside, std::string planted)
        : target_(std::move(target)), aside_(std::move(aside)), planted_(std::move(planted)) {}
    int swapped = 0;
    int refused = 0;
    // Puts the genuine one back after a round that planted.
    void restore() {
        if (plantedIn_ && MoveFileExW(toWide(target_).c_str(), toWide(planted_).c_str(), 0) &&
            MoveFileExW(toWide(aside_).c_str(), toWide(target_).c_str(), 0))
            plantedIn_ = false;
    }

    bool writeFile(const std::string& path, const std::string& data, FilePrivacy privacy) override {
        if (path.size() > 18 && path.compare(path.size() - 18, 18, "singbox-proxy.json") == 0) {
            // the file in place goes aside first, which a hold forbids
            if (MoveFileExW(toWide(target_).c_str(), toWide(aside_).c_str(), 0)) {
                MoveFileExW(toWide(planted_).c_str(), toWide(target_).c_str(), 0);
                plantedIn_ = true;
                ++swapped;
            } else {
                ++refused;
            }
        }
        return files().writeFile(path, data, privacy);
    }
    bool isFile(const std::string& path) override { return files().isFile(path); }
    MakeDir createDirectory(const std::string& path) override { return files().createDirectory(path); }
    MakeDir createPrivateDirectory(const std::string& path) override {
        return files().createPrivateDirectory(path);
    }
    bool createDeleteOnClose(const std::string& path) override { return files().createDeleteOnClose(path); }
    std::optional<std::string> readFile(const std::string& path, std::size_t maxBytes) override {
        return files().readFile(path, maxBytes);
    }
    bool removeFile(const std::string& path) override { return files().removeFile(path); }
    std::optional<TimePoint> modifiedTime(const std::string& path) override {
        return files().modifiedTime(path);
    }
    std::optional<std::vector<DirEntry>> list(const std::string& directory) override {
        return files().list(directory);
    }
    void removeDownloadMark(const std::string& path) override { files().removeDownloadMark(path); }
    bool readPieces(const std::string& path, std::size_t maxBytes,
                    const std::function<void(std::string_view)>& piece) override {
        return files().readPieces(path, maxBytes, piece);
    }
    bool copyToNewFile(const std::string& from, const std::string& to, std::size_t maxBytes,
                       const std::function<void(std::string_view)>& piece) override {
        return files().copyToNewFile(from, to, maxBytes, piece);
    }
    bool replaceFile(const std::string& from, const std::string& to) override {
        return files().replaceFile(from, to);
    }
    std::unique_ptr<HeldFile> holdUnchanged(const std::string& path, std::size_t maxBytes,
                                            const std::function<void(std::string_view)>& piece) override {
        return files().holdUnchanged(path, maxBytes, piece);
    }

  private:
    static FileSystem& files() { return sys().files; }
    std::string target_;
    std::string aside_;
    std::string planted_;
    bool plantedIn_ = false;
};

// A host without rights cannot keep a protected copy: it starts the user's own file, held from
// its check to its start, while a program of the user's tries to swap a planted program in
// between the two. The planted one never runs; the tunnel's configuration, with its private
// key, is not written into the user's folder, nor the elevated sing-box's.
TEST_F(Win32Handler, AHostWithoutRightsStartsOnlyTheFileItHeld) {
    install("sing-box.exe");
    const std::string target = local / "Kestrel\\sing-box.exe";
    const std::string planted = local / "planted.exe";
    ASSERT_TRUE(CopyFileW(toWide(plantedExe()).c_str(), toWide(planted).c_str(), FALSE));
    const std::string mark = local / "planted.ran";
    SetEnvironmentVariableW(L"KES_PLANTED_MARK", toWide(mark).c_str());

    OtherPaths paths;
    paths.shared = local / "blocked";
    std::ofstream(fs::u8path(*paths.shared)) << "in the way";
    WithoutRights elevation;
    SwapInTheWindow files(target, local / "genuine.exe", planted);
    Platform& s = sys();
    Platform unelevated{s.services, s.processes, elevation, s.registry,   files,
                        paths,      s.clock,     s.digests, s.logonStart, s.tunnel};
    test::ChannelHarness host(unelevated);

    EXPECT_EQ(host.call("connect", mapOf({{"conf", "[Interface]\nPrivateKey = k\n"}})).code, "conf_io");
    EXPECT_FALSE(exists(local / "Kestrel\\kestrel.conf"));
    EXPECT_EQ(host.call("connectSingbox", mapOf({{"conf", "{}"}})).code, "conf_io");
    EXPECT_FALSE(exists(local / "Kestrel\\singbox.json"));

    int rounds = 0;
    const DWORD begin = GetTickCount();
    for (; rounds < 10 && GetTickCount() - begin < 30000 && !exists(mark); ++rounds) {
        const int swappedBefore = files.swapped;
        host.call("connectProxy", mapOf({{"conf", "{}"}}));
        if (files.swapped != swappedBefore) // what started is the planted one: let it show
            eventually([&] { return exists(mark); });
        host.call("clearProxy");
        files.restore();
    }
    SetEnvironmentVariableW(L"KES_PLANTED_MARK", nullptr);
    EXPECT_FALSE(exists(mark)) << "the planted program ran within " << rounds << " rounds";
    EXPECT_EQ(files.swapped, 0);
    EXPECT_EQ(files.refused, rounds);
    EXPECT_EQ(host.call("connectProxy", mapOf({{"conf", "{}"}})).value, Value(true)); // the genuine one
}

} // namespace
