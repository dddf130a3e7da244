#include "host/platform/win32/win32_elevation.h"

#include "host/platform/win32/wide.h"
#include "host/platform/win32/win32_processes.h"

// windows.h first: the other Windows headers need its types.
#include <windows.h>

#include <shellapi.h>

namespace kes::host::win32 {

ElevatedStart Win32Elevation::runElevated(const std::string& program, const std::vector<std::string>& args) {
    std::wstring file = toWide(program);
    std::wstring params = joinArguments(args);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"runas";
    info.lpFile = file.c_str();
    info.lpParameters = params.empty() ? nullptr : params.c_str();
    info.nShow = SW_HIDE;
    if (!ShellExecuteExW(&info)) {
        bool declined = GetLastError() == ERROR_CANCELLED;
        return {declined ? ElevatedStart::Status::Cancelled : ElevatedStart::Status::Failed, nullptr};
    }
    if (!info.hProcess)
        return {ElevatedStart::Status::Started, nullptr};
    return {ElevatedStart::Status::Started, std::make_unique<Win32ProcessHandle>(info.hProcess)};
}

ElevatedStart::Status Win32Elevation::relaunchElevated(const std::string& program,
                                                      const std::vector<std::string>& args) {
    std::wstring file = toWide(program);
    std::wstring params = joinArguments(args);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // The call returns only once the start is complete: this process ends right after it.
    info.fMask = SEE_MASK_NOASYNC;
    info.lpVerb = L"runas";
    info.lpFile = file.c_str();
    info.lpParameters = params.empty() ? nullptr : params.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (ShellExecuteExW(&info))
        return ElevatedStart::Status::Started;
    return GetLastError() == ERROR_CANCELLED ? ElevatedStart::Status::Cancelled : ElevatedStart::Status::Failed;
}

bool Win32Elevation::processElevated() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    TOKEN_ELEVATION elevation{};
    DWORD size = sizeof elevation;
    bool ok = GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size);
    CloseHandle(token);
    return ok && elevation.TokenIsElevated != 0;
}

} // namespace kes::host::win32
