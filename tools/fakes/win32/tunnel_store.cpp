#include "tunnel_store.h"

#include "wireguard_conf.h"

#include "host/platform/win32/wide.h"

// windows.h first: the other Windows headers need its types.
#include <windows.h>

#include <knownfolders.h>
#include <sddl.h>
#include <shlobj.h>

namespace kes::fakes {

namespace {
std::wstring programData() {
    PWSTR path = nullptr;
    std::wstring out;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_ProgramData, 0, nullptr, &path)))
        out = path;
    CoTaskMemFree(path);
    return out.empty() ? L"C:\\ProgramData" : out;
}

// Made (one level at a time) for SYSTEM and the Administrators only: it holds private keys.
std::wstring storeDirectory() {
    std::wstring base = programData() + L"\\KestrelFakes";
    std::wstring dir = base + L"\\WireGuard";
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, FALSE};
    ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)",
                                                         SDDL_REVISION_1, &sa.lpSecurityDescriptor, nullptr);
    CreateDirectoryW(base.c_str(), &sa);
    CreateDirectoryW(dir.c_str(), &sa);
    LocalFree(sa.lpSecurityDescriptor);
    return dir;
}

std::wstring storedFile(const std::string& tunnel, const wchar_t* ext) {
    return storeDirectory() + L"\\" + host::win32::toWide(tunnel) + ext;
}
} // namespace

std::wstring tunnelServiceName(const std::string& tunnel) {
    return L"WireGuardTunnel$" + host::win32::toWide(tunnel);
}

bool storeTunnelConf(const std::string& tunnel, const std::string& text) {
    HANDLE h = CreateFileW(storedFile(tunnel, L".conf").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool ok = WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
              written == text.size();
    CloseHandle(h);
    return ok;
}

std::optional<std::string> readStoredTunnelConf(const std::string& tunnel) {
    return readConfFile(host::win32::toUtf8(storedFile(tunnel, L".conf")));
}

void removeStoredTunnelConf(const std::string& tunnel) {
    DeleteFileW(storedFile(tunnel, L".conf").c_str());
}

void logLine(const std::string& line) {
    HANDLE h = CreateFileW((storeDirectory() + L"\\wireguard.log").c_str(), FILE_APPEND_DATA, FILE_SHARE_READ,
                           nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    SYSTEMTIME t{};
    GetLocalTime(&t);
    char stamp[32];
    wsprintfA(stamp, "%02u:%02u:%02u.%03u ", t.wHour, t.wMinute, t.wSecond, t.wMilliseconds);
    std::string text = stamp + line + "\r\n";
    DWORD written = 0;
    WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    CloseHandle(h);
}

} // namespace kes::fakes
