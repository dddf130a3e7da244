#include "host/platform/win32/win32_processes.h"

#include "common/time_scale.h"
#include "host/platform/win32/wide.h"

namespace kes::host::win32 {

std::optional<ProcessId> Win32Processes::startHidden(const std::string& program,
                                                     const std::vector<std::string>& args) {
    std::wstring line = quoteArgument(toWide(program));
    if (!args.empty())
        line += L" " + joinArguments(args);
    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESHOWWINDOW;
    si.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                        &si, &pi))
        return std::nullopt;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return static_cast<ProcessId>(pi.dwProcessId);
}

bool Win32Processes::alive(ProcessId id) {
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (!h)
        return false;
    DWORD code = 0;
    bool running = !GetExitCodeProcess(h, &code) || code == STILL_ACTIVE;
    CloseHandle(h);
    return running;
}

std::optional<std::string> Win32Processes::imageName(ProcessId id) {
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (!h)
        return std::nullopt;
    std::wstring path(32768, L'\0');
    DWORD size = static_cast<DWORD>(path.size());
    bool ok = QueryFullProcessImageNameW(h, 0, path.data(), &size);
    CloseHandle(h);
    if (!ok)
        return std::nullopt;
    path.resize(size);
    auto cut = path.find_last_of(L"\\/");
    return toUtf8(cut == std::wstring::npos ? path : path.substr(cut + 1));
}

bool Win32Processes::terminate(ProcessId id, std::uint32_t exitCode, milliseconds limit) {
    HANDLE h = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, id);
    if (!h)
        return false;
    bool ok = TerminateProcess(h, exitCode);
    // Termination is asynchronous; wait so that the port of a proxy is free for the next one.
    if (ok)
        WaitForSingleObject(h, static_cast<DWORD>(kes::time::scaledMs(limit)));
    CloseHandle(h);
    return ok;
}

Win32ProcessHandle::~Win32ProcessHandle() {
    if (process_)
        CloseHandle(process_);
}

ProcessId Win32ProcessHandle::id() const {
    return static_cast<ProcessId>(GetProcessId(process_));
}

std::optional<std::uint32_t> Win32ProcessHandle::waitForExit(milliseconds limit) {
    WaitForSingleObject(process_, static_cast<DWORD>(kes::time::scaledMs(limit)));
    DWORD code = 0;
    if (!GetExitCodeProcess(process_, &code))
        return std::nullopt;
    return static_cast<std::uint32_t>(code); // STILL_ACTIVE (259) when it has not ended
}

} // namespace kes::host::win32
