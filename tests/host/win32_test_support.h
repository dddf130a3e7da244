#pragma once
// What the Win32 tests under wine share: temporary folders, whole-file reads, bounded waits.
#include "host/platform/platform.h"
#include "host/platform/win32/wide.h"

// windows.h first: the other Windows headers need its types.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kes::test {

inline host::Platform& sys() {
    return host::systemPlatform();
}

inline std::string testExeDir() {
    std::string exe = sys().paths.executablePath();
    return exe.substr(0, exe.find_last_of('\\'));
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

} // namespace kes::test
