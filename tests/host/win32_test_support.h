#pragma once
// What the Win32 layer's tests under wine share: the real platform, the helper programs built
// beside the tests, fresh folders, and the handler on the real machine with the child program
// as the genuine build of both components.
#include "channel_harness.h"

#include "common/digest.h"
#include "host/platform/platform.h"
#include "host/platform/win32/wide.h"

// windows.h first: the other Windows headers need its types.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace kes::test::win32 {

inline host::Platform& sys() {
    return host::systemPlatform();
}

inline std::string testExeDir() {
    std::string exe = sys().paths.executablePath();
    return exe.substr(0, exe.find_last_of('\\'));
}
// win32_child.cpp: stands in for both components.
inline std::string childExe() {
    return testExeDir() + "\\win32_child.exe";
}
// win32_planted.cpp: another program, for a planted one.
inline std::string plantedExe() {
    return testExeDir() + "\\win32_planted.exe";
}

// A fresh folder under the temporary directory, removed afterwards.
class TempDir {
  public:
    TempDir() {
        wchar_t base[MAX_PATH];
        GetTempPathW(MAX_PATH, base);
        path_ = host::win32::toUtf8(base) + "kes-w32-" + std::to_string(GetCurrentProcessId()) + "-" +
                std::to_string(counter()++);
        std::filesystem::create_directories(std::filesystem::u8path(path_));
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(std::filesystem::u8path(path_), ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "\\" + name; }

  private:
    static int& counter() {
        static int n = 0;
        return n;
    }
    std::string path_;
};

inline std::string slurp(const std::string& path) {
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline bool exists(const std::string& path) {
    return GetFileAttributesW(host::win32::toWide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Polls every 10 ms for at most 10 s (real time: a safety bound, not a product duration).
template <typename F> bool eventually(F done) {
    for (int i = 0; i < 1000; ++i) {
        if (done())
            return true;
        Sleep(10);
    }
    return false;
}

// The real places, with the program or the protected folder somewhere of our choosing.
class OtherPaths final : public host::Paths {
  public:
    std::optional<std::string> exe;
    std::optional<std::string> shared;
    std::string executablePath() override { return exe ? *exe : sys().paths.executablePath(); }
    std::optional<std::string> userDataBase() override { return sys().paths.userDataBase(); }
    std::string sharedDataDirectory() override {
        return shared ? *shared : sys().paths.sharedDataDirectory();
    }
    std::string systemDirectory() override { return sys().paths.systemDirectory(); }
};

// The handler on the real machine: LOCALAPPDATA in a fresh folder, the child program as the
// genuine build of both components, no copies of the host's from earlier runs.
class Win32Handler : public ::testing::Test {
  protected:
    void SetUp() override {
        GetEnvironmentVariableW(L"LOCALAPPDATA", saved_, MAX_PATH);
        SetEnvironmentVariableW(L"LOCALAPPDATA", host::win32::toWide(local.path()).c_str());
        CreateDirectoryW(host::win32::toWide(local / "Kestrel").c_str(), nullptr);
        // The host's copies of earlier tests are gone before this one starts: a program an earlier
        // test started from one may still be ending, and holds it until then.
        for (const char* name : {"\\wireguard.exe", "\\sing-box.exe"}) {
            const std::string copy = sys().paths.sharedDataDirectory() + name;
            ASSERT_TRUE(eventually([&] { return DeleteFileW(host::win32::toWide(copy).c_str()) || !exists(copy); }))
                << copy;
        }
        // The child program is the genuine build of both components here (the test build's
        // override of the expected digests, read through the C runtime's environment).
        const std::string digest = platform::Sha256::of(slurp(childExe()));
        _putenv_s("KES_WIREGUARD_SHA256", digest.c_str());
        _putenv_s("KES_SINGBOX_SHA256", digest.c_str());
    }
    void TearDown() override {
        channel.call("disconnect");
        SetEnvironmentVariableW(L"LOCALAPPDATA", saved_[0] ? saved_ : nullptr);
        _putenv_s("KES_WIREGUARD_SHA256", "");
        _putenv_s("KES_SINGBOX_SHA256", "");
    }
    void install(const std::string& as) {
        ASSERT_TRUE(CopyFileW(host::win32::toWide(childExe()).c_str(),
                              host::win32::toWide(local / ("Kestrel\\" + as)).c_str(), FALSE));
    }
    host::ProcessId pidIn(const std::string& name) {
        return static_cast<host::ProcessId>(std::stoul("0" + slurp(local / ("Kestrel\\" + name))));
    }
    std::string inProtected(const std::string& name) {
        return sys().paths.sharedDataDirectory() + "\\" + name;
    }

    TempDir local;
    wchar_t saved_[MAX_PATH] = {};
    ChannelHarness channel{sys()};
};

} // namespace kes::test::win32

namespace kes::test {
// The fakes' tests name these from kes::test.
using namespace kes::test::win32;
} // namespace kes::test
