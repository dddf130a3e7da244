#include "host/platform/win32/win32_paths.h"

#include "host/platform/win32/wide.h"

#include <windows.h>

namespace kes::host::win32 {

std::string Win32Paths::executablePath() {
    // Grown as needed: a long installation path must not be cut to a wrong folder.
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0)
            return {};
        if (n < buf.size()) {
            buf.resize(n);
            return toUtf8(buf);
        }
        if (buf.size() >= 32768)
            return {};
        buf.resize(buf.size() * 2);
    }
}

std::optional<std::string> Win32Paths::userDataBase() {
    wchar_t buf[MAX_PATH];
    DWORD n = GetEnvironmentVariableW(L"LOCALAPPDATA", buf, MAX_PATH);
    // 0: not set; MAX_PATH or more: it did not fit (or would leave no room for our names).
    if (n == 0 || n >= MAX_PATH)
        return std::nullopt;
    std::string value = toUtf8(buf, n);
    if (value.empty())
        return std::nullopt;
    return value;
}

std::string Win32Paths::sharedDataDirectory() {
    return "C:\\ProgramData\\Kestrel";
}

std::string Win32Paths::systemDirectory() {
    wchar_t buf[MAX_PATH];
    UINT n = GetSystemDirectoryW(buf, MAX_PATH);
    return (n == 0 || n >= MAX_PATH) ? std::string() : toUtf8(buf, n);
}

} // namespace kes::host::win32
