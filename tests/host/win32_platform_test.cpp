// The Win32 layer on Windows, run under wine in the cross build. Where wine cannot show a
// behaviour (a real service, the elevation prompt, real alternate data streams, access
// control), the case is skipped with the reason.
#include "same_bytes.h"
#include "win32_test_support.h"

#include "common/digest.h"
#include "host/core/component_directory.h"
#include "host/core/elevated_run.h"
#include "host/core/system_proxy.h"
#include "host/core/zone_marks.h"
#include "host/platform/win32/wide.h"
#include "host/platform/win32/win32_command_line.h"
#include "host/platform/win32/win32_files.h"

// windows.h first: the other Windows headers need its types.
#include <windows.h>

#include <gtest/gtest.h>

#include <aclapi.h>
#include <filesystem>
#include <fstream>
#include <sddl.h>
#include <sstream>

using namespace kes;
using namespace kes::host;
using kes::host::win32::toUtf8;
using kes::host::win32::toWide;
using namespace kes::test::win32;
namespace fs = std::filesystem;

namespace {

// ---- registry --------------------------------------------------------------------------
class Win32Registry : public ::testing::Test {
  protected:
    std::string key = "Software\\KestrelTest\\" + std::to_string(GetCurrentProcessId());
    void TearDown() override { RegDeleteTreeW(HKEY_CURRENT_USER, toWide("Software\\KestrelTest").c_str()); }

    // Type and byte size as the registry itself has them.
    std::pair<DWORD, DWORD> raw(const std::string& name) {
        DWORD type = 0;
        DWORD size = 0;
        RegGetValueW(HKEY_CURRENT_USER, toWide(key).c_str(), toWide(name).c_str(), RRF_RT_ANY | RRF_NOEXPAND,
                     &type, nullptr, &size);
        return {type, size};
    }
};

TEST_F(Win32Registry, ValuesRoundTripWithTheirTypesAndSizes) {
    EXPECT_EQ(sys().registry.open(key, KeyAccess::Query), nullptr);
    EXPECT_EQ(sys().registry.open(key, KeyAccess::Set), nullptr);
    auto k = sys().registry.open(key, KeyAccess::Create);
    ASSERT_TRUE(k);
    const std::vector<std::pair<std::string, RegValue>> values = {
        {"ProxyEnable", RegDword{1}},
        {"ProxyServer", RegText{"127.0.0.1:10810"}},
        {"ProxyOverride", RegText{"<local>;127.0.0.1;localhost;*.local"}},
        {"红隼", RegText{"红隼加速器 – ünïcode"}},
        {"Empty", RegText{""}},
        {"Binary", RegOther{REG_BINARY, {1, 2, 3, 0, 255}}},
        {"Expand", RegOther{REG_EXPAND_SZ, {'%', 0, 'X', 0, '%', 0, 0, 0}}},
    };
    for (const auto& [name, v] : values)
        ASSERT_TRUE(k->set(name, v)) << name;
    k.reset();
    auto q = sys().registry.open(key, KeyAccess::Query);
    ASSERT_TRUE(q);
    for (const auto& [name, v] : values) {
        SCOPED_TRACE(name);
        EXPECT_EQ(q->get(name), std::optional<RegValue>(v));
        if (const RegText* t = std::get_if<RegText>(&v)) {
            // UTF-16 with the terminating zero counted.
            EXPECT_EQ(raw(name),
                      std::make_pair(DWORD(REG_SZ), DWORD((toWide(t->value).size() + 1) * sizeof(wchar_t))));
        }
    }
    EXPECT_EQ(raw("ProxyEnable"), std::make_pair(DWORD(REG_DWORD), DWORD(4)));
    EXPECT_FALSE(q->get("Missing"));
    auto s = sys().registry.open(key, KeyAccess::Set);
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->remove("ProxyServer"));
    EXPECT_FALSE(s->get("ProxyServer"));
    EXPECT_FALSE(s->remove("ProxyServer"));
}

TEST_F(Win32Registry, TheUsersProxyIsBackAfterOurs) {
    // The wine prefix's own Internet Settings: saved, used, put back.
    auto settings = sys().registry.open(std::string(kInternetSettingsKey), KeyAccess::Create);
    ASSERT_TRUE(settings);
    std::map<std::string, std::optional<RegValue>> backup;
    for (const char* n : {"ProxyEnable", "ProxyServer", "ProxyOverride"})
        backup[n] = settings->get(n);
    settings->set("ProxyEnable", RegDword{1});
    settings->set("ProxyServer", RegText{"10.1.2.3:8080"});
    settings->remove("ProxyOverride");

    DWORD start = GetTickCount();
    EXPECT_TRUE(setSystemProxy(sys(), 10810)); // announces the change to every top-level window
    EXPECT_LT(GetTickCount() - start, 5000u);
    EXPECT_EQ(settings->get("ProxyServer"), std::optional<RegValue>(RegText{"127.0.0.1:10810"}));
    EXPECT_TRUE(systemProxyEnabled(sys()));
    EXPECT_TRUE(clearSystemProxy(sys()));
    EXPECT_EQ(settings->get("ProxyEnable"), std::optional<RegValue>(RegDword{1}));
    EXPECT_EQ(settings->get("ProxyServer"), std::optional<RegValue>(RegText{"10.1.2.3:8080"}));
    EXPECT_FALSE(settings->get("ProxyOverride"));
    EXPECT_TRUE(clearSystemProxy(sys())); // not ours: left alone
    EXPECT_TRUE(systemProxyEnabled(sys()));

    for (const auto& [n, v] : backup) {
        if (v)
            settings->set(n, *v);
        else
            settings->remove(n);
    }
}

// ---- files -----------------------------------------------------------------------------
TEST(Win32Files, WriteTestLeavesNothingBehind) {
    TempDir dir;
    EXPECT_TRUE(canWriteIn(sys(), dir.path()));
    EXPECT_FALSE(exists(dir / ".wtest"));
    EXPECT_FALSE(canWriteIn(sys(), dir / "missing"));
    // A file in the way of the test file is replaced, then deleted on close as well.
    std::ofstream(fs::u8path(dir / ".wtest")) << "old";
    EXPECT_TRUE(canWriteIn(sys(), dir.path()));
    EXPECT_FALSE(exists(dir / ".wtest"));
}

TEST(Win32Files, FilesFoldersAndListing) {
    TempDir dir;
    auto& f = sys().files;
    EXPECT_EQ(f.createDirectory(dir / "sub"), MakeDir::Created);
    EXPECT_EQ(f.createDirectory(dir / "sub"), MakeDir::AlreadyExists);
    EXPECT_EQ(f.createDirectory(dir / "no\\parent"), MakeDir::Failed);
    EXPECT_FALSE(f.isFile(dir / "sub"));
    ASSERT_TRUE(f.writeFile(dir / "红隼.pid", "4242", FilePrivacy::Normal));
    EXPECT_TRUE(f.isFile(dir / "红隼.pid"));
    EXPECT_EQ(f.readFile(dir / "红隼.pid", 64), std::optional<std::string>("4242"));
    EXPECT_EQ(f.readFile(dir / "红隼.pid", 2), std::optional<std::string>("42"));
    ASSERT_TRUE(f.writeFile(dir / "a.conf", "x\r\ny\n", FilePrivacy::Private));
    ASSERT_TRUE(f.writeFile(dir / "a.conf", "second", FilePrivacy::Private)); // replaces
    EXPECT_EQ(slurp(dir / "a.conf"), "second");
    EXPECT_FALSE(f.writeFile(dir / "missing\\a.conf", "x", FilePrivacy::Private));
    auto entries = f.list(dir.path());
    ASSERT_TRUE(entries);
    std::map<std::string, bool> seen;
    for (const DirEntry& e : *entries)
        seen[e.name] = e.directory;
    EXPECT_EQ(seen, (std::map<std::string, bool>{{"sub", true}, {"红隼.pid", false}, {"a.conf", false}}));
    EXPECT_FALSE(f.list(dir / "missing"));
    EXPECT_TRUE(f.removeFile(dir / "a.conf"));
    EXPECT_FALSE(f.readFile(dir / "a.conf", 10));
}

// Counts the ACEs of a protected DACL; nullopt when the system keeps none for us to read.
std::optional<DWORD> protectedAces(const std::string& path) {
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    if (GetNamedSecurityInfoW(toWide(path).c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &dacl, nullptr, &sd) != ERROR_SUCCESS)
        return std::nullopt;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(sd, &control, &revision);
    std::optional<DWORD> count;
    if (dacl && (control & SE_DACL_PROTECTED))
        count = dacl->AceCount;
    LocalFree(sd);
    return count;
}

TEST(Win32Files, PrivateFolderIsMadeOrTakenOver) {
    TempDir dir;
    EXPECT_EQ(sys().files.createPrivateDirectory(dir / "Kestrel"), MakeDir::Created);
    EXPECT_EQ(sys().files.createPrivateDirectory(dir / "Kestrel"), MakeDir::AlreadyExists);
    std::ofstream(fs::u8path(dir / "plain")) << "a file, not a folder";
    EXPECT_EQ(sys().files.createPrivateDirectory(dir / "plain"), MakeDir::Failed);
    EXPECT_EQ(sys().files.createPrivateDirectory(dir / "no\\parent"), MakeDir::Failed);
    ASSERT_TRUE(sys().files.writeFile(dir / "Kestrel\\kestrel.conf", "PrivateKey = k", FilePrivacy::Private));
    EXPECT_EQ(slurp(dir / "Kestrel\\kestrel.conf"), "PrivateKey = k");
}

TEST(Win32Files, PrivateFolderAndFileCarryOnlyOurAces) {
    TempDir dir;
    ASSERT_EQ(sys().files.createPrivateDirectory(dir / "Kestrel"), MakeDir::Created);
    ASSERT_TRUE(sys().files.writeFile(dir / "Kestrel\\kestrel.conf", "PrivateKey = k", FilePrivacy::Private));
    auto folderAces = protectedAces(dir / "Kestrel");
    auto fileAces = protectedAces(dir / "Kestrel\\kestrel.conf");
    if (!folderAces || !fileAces)
        GTEST_SKIP()
            << "wine keeps no protected DACL on files; only real Windows shows that the folder allows "
               "SYSTEM and Administrators only and the file SYSTEM, Administrators and its owner";
    EXPECT_EQ(*folderAces, 2u);
    EXPECT_EQ(*fileAces, 3u);
}

// A folder someone else made first ends up owned by the Administrators, so its maker cannot
// grant itself access again.
TEST(Win32Files, FolderMadeBeforeUsIsOwnedByAdministrators) {
    TempDir dir;
    ASSERT_TRUE(CreateDirectoryW(fs::u8path(dir / "Kestrel").wstring().c_str(), nullptr));
    ASSERT_EQ(sys().files.createPrivateDirectory(dir / "Kestrel"), MakeDir::AlreadyExists);
    if (!protectedAces(dir / "Kestrel"))
        GTEST_SKIP()
            << "wine keeps no owner or protected DACL on files; only real Windows shows the take-over";
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    ASSERT_EQ(GetNamedSecurityInfoW(fs::u8path(dir / "Kestrel").wstring().c_str(), SE_FILE_OBJECT,
                                    OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr, &sd),
              static_cast<DWORD>(ERROR_SUCCESS));
    PSID admins = nullptr;
    ASSERT_TRUE(ConvertStringSidToSidW(L"BA", &admins));
    const bool ownedByAdmins = owner && EqualSid(owner, admins);
    LocalFree(admins);
    LocalFree(sd);
    EXPECT_TRUE(ownedByAdmins);
}

TEST(Win32Files, DownloadMarksAreRemoved) {
    TempDir dir;
    std::string file = dir / "kestrel.exe";
    std::ofstream(fs::u8path(file)) << "MZ";
    {
        std::ofstream mark(fs::u8path(file + ":Zone.Identifier"));
        mark << "[ZoneTransfer]\r\nZoneId=3\r\n";
    }
    ASSERT_TRUE(exists(file + ":Zone.Identifier"));
    sys().files.removeDownloadMark(file);
    EXPECT_FALSE(exists(file + ":Zone.Identifier"));
    EXPECT_TRUE(exists(file));
    sys().files.removeDownloadMark(file); // no mark: nothing happens
}

TEST(Win32Files, TheMarkIsAStreamOfTheFile) {
    TempDir dir;
    std::string file = dir / "kestrel.exe";
    std::ofstream(fs::u8path(file)) << "MZ";
    std::ofstream(fs::u8path(file + ":Zone.Identifier")) << "ZoneId=3";
    WIN32_FIND_STREAM_DATA stream{};
    HANDLE find = FindFirstStreamW(toWide(file).c_str(), FindStreamInfoStandard, &stream, 0);
    if (find == INVALID_HANDLE_VALUE)
        GTEST_SKIP()
            << "wine has no alternate data streams (\"f:Zone.Identifier\" is a separate file and "
               "FindFirstStreamW fails); only real Windows shows the mark as a stream of the file itself";
    FindClose(find);
    sys().files.removeDownloadMark(file);
    EXPECT_FALSE(exists(file + ":Zone.Identifier"));
    EXPECT_TRUE(exists(file));
}

TEST(Win32Files, MarksGoFromTheProgramAndItsDataFolderOnly) {
    TempDir dir;
    fs::create_directories(fs::u8path(dir / "app\\data\\assets\\fonts"));
    const std::vector<std::string> ours = {dir / "app\\kestrel.exe", dir / "app\\data\\app.so",
                                           dir / "app\\data\\assets\\fonts\\a.ttf"};
    const std::vector<std::string> neighbours = {dir / "app\\setup.exe"};
    for (const auto& f : ours)
        std::ofstream(fs::u8path(f)) << "x";
    for (const auto& f : neighbours)
        std::ofstream(fs::u8path(f)) << "x";
    for (const auto& f : ours)
        std::ofstream(fs::u8path(f + ":Zone.Identifier")) << "ZoneId=3";
    for (const auto& f : neighbours)
        std::ofstream(fs::u8path(f + ":Zone.Identifier")) << "ZoneId=3";
    test::win32::OtherPaths paths;
    paths.exe = dir / "app\\kestrel.exe";
    Platform& s = sys();
    Platform moved{s.services, s.processes, s.elevation, s.registry,   s.files,
                   paths,      s.clock,     s.digests,   s.logonStart, s.tunnel};
    stripZoneMarks(moved);
    for (const auto& f : ours)
        EXPECT_FALSE(exists(f + ":Zone.Identifier")) << f;
    for (const auto& f : neighbours)
        EXPECT_TRUE(exists(f + ":Zone.Identifier")) << f;
}

// ---- processes -------------------------------------------------------------------------
TEST(Win32Processes, StartAliveNameAndTerminate) {
    auto id = sys().processes.startHidden(childExe(), {"sleep", "10000", "0"});
    ASSERT_TRUE(id);
    EXPECT_TRUE(sys().processes.alive(*id));
    EXPECT_TRUE(sys().processes.runsProgram(*id, childExe()));
    EXPECT_TRUE(sys().processes.terminate(*id, 0, std::chrono::seconds(2)));
    EXPECT_FALSE(sys().processes.alive(*id));
    EXPECT_FALSE(sys().processes.startHidden(testExeDir() + "\\no-such.exe", {}));
    EXPECT_FALSE(sys().processes.alive(0xfffffff0u));
    EXPECT_FALSE(sys().processes.runsProgram(0xfffffff0u, childExe()));
}

TEST(Win32Processes, ElevatedRunsAndTheirExitCodes) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        RunOutcome outcome;
    };
    // The 30 s limit is scaled; a program still running at it reports 259 and is left alone.
    const std::vector<Case> cases = {
        {"exit_0", {"sleep", "10", "0"}, RunOutcome::Ok},
        {"exit_3", {"sleep", "10", "3"}, RunOutcome::Failed},
        {"still_running", {"sleep", "1500", "0"}, RunOutcome::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(runElevated(sys(), childExe(), c.args, Wait::Yes).outcome, c.outcome);
    }
    EXPECT_EQ(runElevated(sys(), "", {}, Wait::Yes).outcome, RunOutcome::Missing);
    EXPECT_EQ(runElevated(sys(), testExeDir() + "\\no-such.exe", {}, Wait::Yes).outcome, RunOutcome::Failed);

    ElevatedRun detached = runElevated(sys(), childExe(), {"sleep", "5000", "0"}, Wait::No);
    ASSERT_EQ(detached.outcome, RunOutcome::Ok);
    ASSERT_TRUE(detached.process);
    EXPECT_EQ(detached.process->waitForExit(std::chrono::milliseconds(10)),
              std::optional<std::uint32_t>(kStillActive));
    ProcessId id = detached.process->id();
    EXPECT_TRUE(sys().processes.alive(id));
    sys().processes.terminate(id, 0, std::chrono::seconds(2));
    EXPECT_EQ(detached.process->waitForExit(std::chrono::seconds(2)), std::optional<std::uint32_t>(0));
}

TEST(Win32Processes, ArgumentsSurviveTheCommandLine) {
    TempDir dir;
    const std::vector<std::string> args = {"plain",
                                           "with space",
                                           "quote\"inside",
                                           "trailing\\",
                                           "C:\\dir with space\\",
                                           "红隼 加速器",
                                           "a\\\\b\"c",
                                           ""};
    for (bool elevated : {false, true}) {
        SCOPED_TRACE(elevated ? "elevated" : "direct");
        std::string out = dir / (elevated ? "elevated.txt" : "direct.txt");
        std::vector<std::string> all = {"args", out};
        all.insert(all.end(), args.begin(), args.end());
        if (elevated) {
            ASSERT_EQ(runElevated(sys(), childExe(), all, Wait::Yes).outcome, RunOutcome::Ok);
        } else {
            ASSERT_TRUE(sys().processes.startHidden(childExe(), all));
            ASSERT_TRUE(eventually([&] { return exists(out) && !slurp(out).empty(); }));
        }
        std::string expected;
        for (const auto& a : args)
            expected += a + "\n";
        EXPECT_EQ(slurp(out), expected);
    }
}

// The relaunch of the program itself: shown, returning once started, only what it is given.
TEST(Win32Processes, RelaunchElevatedStartsTheProgram) {
    TempDir dir;
    std::string out = dir / "relaunch.txt";
    ASSERT_EQ(sys().elevation.relaunchElevated(childExe(), {"args", out, "--kes-elevated"}),
              ElevatedStart::Status::Started);
    ASSERT_TRUE(eventually([&] { return exists(out) && !slurp(out).empty(); }));
    EXPECT_EQ(slurp(out), "--kes-elevated\n");
    EXPECT_EQ(sys().elevation.relaunchElevated(dir / "missing.exe", {"--kes-elevated"}),
              ElevatedStart::Status::Failed);
}

// The program's own arguments, split by the system's rules and made UTF-8.
TEST(Win32CommandLine, SplitAndConverted) {
    struct {
        const wchar_t* line;
        std::vector<std::string> args;
    } cases[] = {
        {L"kestrel.exe a \"b c\" --kes-elevated", {"kestrel.exe", "a", "b c", "--kes-elevated"}},
        {L"\"C:\\Program Files\\Kestrel\\kestrel.exe\" \u7ea2\u96bc \"\"",
         {"C:\\Program Files\\Kestrel\\kestrel.exe", "红隼", ""}},
        {L"k.exe a\\\\\"b", {"k.exe", "a\\b"}},
        // A lone surrogate is no text: that argument becomes empty, the others stay.
        {L"k.exe x\xD800y z", {"k.exe", "", "z"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(win32::splitCommandLine(c.line), c.args) << toUtf8(c.line);
    std::wstring huge = L"k.exe " + std::wstring(40000, L'a');
    auto args = win32::splitCommandLine(huge.c_str());
    ASSERT_EQ(args.size(), 2u);
    EXPECT_EQ(args[1].size(), 32767u);
}

TEST(Win32Processes, DeclinedElevationPrompt) {
    GTEST_SKIP()
        << "wine runs \"runas\" without any prompt, so ERROR_CANCELLED (uac_cancelled) can only be shown "
           "on real Windows with an unelevated host";
}

TEST(Win32Processes, ElevationStateOfTheToken) {
    bool elevated = sys().elevation.processElevated();
    if (elevated)
        GTEST_SKIP() << "wine reports every process as elevated; the unelevated case needs real Windows";
    SUCCEED();
}

// ---- services --------------------------------------------------------------------------
TEST(Win32Services, AMissingServiceIsNotInstalled) {
    for (const char* name : {"WireGuardTunnel$kestrel", "KestrelNoSuchService"})
        EXPECT_EQ(sys().services.query(name), ServiceState::NotInstalled) << name;
}

TEST(Win32Services, AnInstalledServiceIsSeenWithItsState) {
    // Wine's own RPC service stands in for an installed one; asked twice, through the kept
    // connection to the service manager.
    for (int i = 0; i < 2; ++i) {
        ServiceState s = sys().services.query("RpcSs");
        if (s == ServiceState::NotInstalled)
            GTEST_SKIP() << "this system has no RpcSs service to stand in for an installed one";
        EXPECT_TRUE(s == ServiceState::Running || s == ServiceState::NotRunning);
    }
    EXPECT_EQ(sys().services.query("WireGuardTunnel$kestrel"), ServiceState::NotInstalled);
}

TEST(Win32Services, InstalledTunnelService) {
    GTEST_SKIP()
        << "the real WireGuard for Windows' \"WireGuardTunnel$kestrel\" needs real Windows; under wine "
           "the fake wireguard.exe installs a real service of that name (host_win32_fakes_tests)";
}

// ---- paths -----------------------------------------------------------------------------
TEST(Win32Paths, LocalAppDataRules) {
    wchar_t saved[MAX_PATH * 2];
    DWORD had = GetEnvironmentVariableW(L"LOCALAPPDATA", saved, MAX_PATH * 2);
    struct Case {
        const char* name;
        std::optional<std::wstring> value;
        bool usable;
    };
    const std::vector<Case> cases = {
        {"unset", std::nullopt, false},
        {"259_characters", L"C:\\" + std::wstring(256, L'a'), true},
        {"260_characters", L"C:\\" + std::wstring(257, L'a'), false},
        {"300_characters", L"C:\\" + std::wstring(297, L'a'), false},
        {"cjk", L"C:\\Users\\红隼\\AppData\\Local", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetEnvironmentVariableW(L"LOCALAPPDATA", c.value ? c.value->c_str() : nullptr);
        auto base = sys().paths.userDataBase();
        EXPECT_EQ(base.has_value(), c.usable);
        if (c.usable) {
            EXPECT_EQ(*base, toUtf8(*c.value));
        }
        std::string dir = componentDirectory(sys());
        EXPECT_EQ(dir, (c.usable ? toUtf8(*c.value) : exeDirectory(sys())) + "\\Kestrel");
    }
    SetEnvironmentVariableW(L"LOCALAPPDATA", had ? saved : nullptr);
}

TEST(Win32Paths, ProgramAndSystemFolders) {
    std::string exe = sys().paths.executablePath();
    EXPECT_EQ(exe.substr(exe.find_last_of('\\') + 1), "host_win32_tests.exe");
    EXPECT_EQ(exeDirectory(sys()), testExeDir());
    EXPECT_TRUE(sys().files.isFile(sys().paths.systemDirectory() + "\\taskkill.exe"));
    EXPECT_EQ(sys().paths.sharedDataDirectory(), "C:\\ProgramData\\Kestrel");
}

TEST(Win32Files, CopiesAreReadAndWrittenWhole) {
    TempDir dir;
    const std::string from = dir / "from.bin";
    std::string content(3 * 1024 * 1024 + 17, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7);
    std::ofstream(fs::u8path(from), std::ios::binary) << content;
    std::string seen;
    auto collect = [&](std::string_view piece) { seen.append(piece); };

    ASSERT_TRUE(sys().files.readPieces(from, content.size(), collect));
    EXPECT_TRUE(test::sameBytes(seen, content));
    seen.clear();
    EXPECT_FALSE(sys().files.readPieces(from, content.size() - 1, collect)); // too big
    EXPECT_FALSE(sys().files.readPieces(dir.path(), 1 << 20, collect));      // a folder
    EXPECT_FALSE(sys().files.readPieces(dir / "none", 1 << 20, collect));

    ASSERT_TRUE(sys().files.copyToNewFile(from, dir / "to.bin", content.size(), collect));
    EXPECT_TRUE(test::sameBytes(seen, content));
    EXPECT_TRUE(test::sameBytes(slurp(dir / "to.bin"), content));
    // the target must be new, and a failed copy leaves none behind
    EXPECT_FALSE(sys().files.copyToNewFile(from, dir / "to.bin", content.size(), collect));
    EXPECT_TRUE(test::sameBytes(slurp(dir / "to.bin"), content));
    EXPECT_FALSE(sys().files.copyToNewFile(from, dir / "small.bin", 10, collect));
    EXPECT_FALSE(exists(dir / "small.bin"));

    std::ofstream(fs::u8path(dir / "old.bin")) << "old";
    ASSERT_TRUE(sys().files.replaceFile(dir / "to.bin", dir / "old.bin"));
    EXPECT_TRUE(test::sameBytes(slurp(dir / "old.bin"), content));
    EXPECT_FALSE(exists(dir / "to.bin"));
}

TEST(Win32Files, ALinkIsNotReadThrough) {
    TempDir dir;
    std::ofstream(fs::u8path(dir / "real.bin")) << "genuine";
    if (!CreateSymbolicLinkW(toWide(dir / "link.bin").c_str(), toWide(dir / "real.bin").c_str(),
                             SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
        GTEST_SKIP() << "no symbolic links here (error " << GetLastError() << ")";
    DWORD a = GetFileAttributesW(toWide(dir / "link.bin").c_str());
    if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_REPARSE_POINT))
        GTEST_SKIP()
            << "wine shows this link as the file it points to; only real Windows shows the reparse point";
    auto ignore = [](std::string_view) {};
    EXPECT_FALSE(sys().files.readPieces(dir / "link.bin", 1 << 20, ignore));
    EXPECT_FALSE(sys().files.copyToNewFile(dir / "link.bin", dir / "copy.bin", 1 << 20, ignore));
    EXPECT_FALSE(exists(dir / "copy.bin"));
}

// ---- the handler on the Win32 layer ----------------------------------------------------
TEST_F(Win32Handler, ProxyProcessesComeAndGo) {
    EXPECT_EQ(channel.call("kernelDir").value, Value(local / "Kestrel"));
    EXPECT_EQ(channel.call("singboxReady").value, Value(false));
    install("sing-box.exe");
    EXPECT_EQ(channel.call("singboxReady").value, Value(true));

    EXPECT_EQ(channel.call("connectProxy", mapOf({{"conf", "{\"inbounds\":[]}"}})).value, Value(true));
    ProcessId proxy = pidIn("singbox-proxy.pid");
    EXPECT_TRUE(sys().processes.runsProgram(proxy, inProtected("sing-box.exe")));
    // the configuration in the protected folder, none in the user's
    EXPECT_EQ(slurp(inProtected("singbox-proxy.json")), "{\"inbounds\":[]}");
    EXPECT_FALSE(exists(local / "Kestrel\\singbox-proxy.json"));
    EXPECT_EQ(channel.call("proxyRunning").value, Value(true));
    EXPECT_EQ(channel.call("status").value, Value("connected"));

    EXPECT_EQ(channel.call("connectSingbox", mapOf({{"conf", "{}"}})).value, Value(true));
    ProcessId elevated = pidIn("singbox.pid");
    EXPECT_TRUE(sys().processes.alive(elevated));

    EXPECT_EQ(channel.call("disconnect").value, Value(true));
    EXPECT_FALSE(sys().processes.alive(proxy));
    EXPECT_TRUE(eventually([&] { return !sys().processes.alive(elevated); })); // by taskkill.exe
    EXPECT_EQ(channel.call("status").value, Value("disconnected"));
}

// Another program under the component's name is never started; the genuine one is started from
// the host's copy in the protected folder. (The tunnel component: its install run ends by itself,
// where a proxy killed just after its start can leave wine's console host running.)
TEST_F(Win32Handler, OnlyTheHostsCopyOfTheGenuineProgramIsStarted) {
    const std::string copy = sys().paths.sharedDataDirectory() + "\\wireguard.exe";
    const Value tunnelConf = mapOf({{"conf", "[Interface]\nPrivateKey = k\n"}});
    std::ofstream(fs::u8path(local / "Kestrel\\wireguard.exe"), std::ios::binary)
        << slurp(childExe()) << "planted";
    EXPECT_EQ(channel.call("kernelReady").value, Value(false));
    EXPECT_EQ(channel.call("connect", tunnelConf).code, "no_kernel");
    EXPECT_FALSE(exists(copy));

    install("wireguard.exe");
    EXPECT_EQ(channel.call("kernelReady").value, Value(true));
    // The stand-in wireguard.exe ran its install (it installs nothing, so no service runs).
    Answer ran = channel.call("connect", tunnelConf);
    EXPECT_TRUE(ran.isSuccess()) << ran.code;
    if (!sys().elevation.processElevated())
        GTEST_SKIP() << "not elevated: the protected folder is not ours, the genuine file ran where it is";
    EXPECT_TRUE(test::sameBytes(slurp(copy), slurp(childExe())));
    EXPECT_FALSE(exists(copy + ".new"));
}

TEST_F(Win32Handler, AReusedIdNamesAnotherProgram) {
    auto other = sys().processes.startHidden(childExe(), {"sleep", "5000", "0"});
    ASSERT_TRUE(other);
    std::ofstream(fs::u8path(local / "Kestrel\\singbox-proxy.pid")) << *other;
    EXPECT_EQ(channel.call("proxyRunning").value, Value(false));
    EXPECT_EQ(channel.call("disconnect").value, Value(true));
    EXPECT_TRUE(sys().processes.alive(*other));
    sys().processes.terminate(*other, 0, std::chrono::seconds(2));
}

TEST_F(Win32Handler, ConnectWritesTheConfigurationAndRunsTheInstall) {
    install("wireguard.exe");
    EXPECT_EQ(channel.call("kernelReady").value, Value(true));
    // The stand-in wireguard.exe exits 0 but installs nothing: the service never runs.
    EXPECT_EQ(channel.call("connect", mapOf({{"conf", "[Interface]\nPrivateKey = k\n"}})).value,
              Value(false));
    EXPECT_EQ(slurp(inProtected("kestrel.conf")), "[Interface]\r\nPrivateKey = k\r\n");
    EXPECT_FALSE(exists(local / "Kestrel\\kestrel.conf"));
}

} // namespace
