#include "host/platform/win32/win32_processes.h"

#include "common/time_scale.h"
#include "host/platform/win32/wide.h"
#include "host/platform/win32/win32_time.h"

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

bool Win32Processes::runsProgram(ProcessId id, const std::string& program) {
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (!h)
        return false;
    std::wstring image(32768, L'\0');
    DWORD size = static_cast<DWORD>(image.size());
    bool ok = QueryFullProcessImageNameW(h, 0, image.data(), &size);
    CloseHandle(h);
    if (!ok)
        return false;
    image.resize(size);
    std::wstring wanted(32768, L'\0');
    DWORD n =
        GetFullPathNameW(toWide(program).c_str(), static_cast<DWORD>(wanted.size()), wanted.data(), nullptr);
    if (n == 0 || n >= wanted.size())
        return false;
    wanted.resize(n);
    // File names compare as the file system compares them: case aside.
    return CompareStringOrdinal(image.c_str(), static_cast<int>(image.size()), wanted.c_str(),
                                static_cast<int>(wanted.size()), TRUE) == CSTR_EQUAL;
}

std::optional<TimePoint> Win32Processes::startTime(ProcessId id) {
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
    if (!h)
        return std::nullopt;
    FILETIME created{}, exited{}, kernel{}, user{};
    bool ok = GetProcessTimes(h, &created, &exited, &kernel, &user);
    CloseHandle(h);
    if (!ok)
        return std::nullopt;
    return fromFileTime(created);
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
