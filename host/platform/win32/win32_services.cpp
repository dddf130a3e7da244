#include "host/platform/win32/win32_services.h"

#include "host/platform/win32/wide.h"

namespace kes::host::win32 {

Win32Services::~Win32Services() {
    if (manager_)
        CloseServiceHandle(manager_);
}

SC_HANDLE Win32Services::manager(bool reopen) {
    if (reopen && manager_) {
        CloseServiceHandle(manager_);
        manager_ = nullptr;
    }
    if (!manager_)
        manager_ = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    return manager_;
}

SC_HANDLE Win32Services::openService(const std::wstring& name, DWORD access, DWORD& error) {
    for (bool reopen : {false, true}) {
        SC_HANDLE m = manager(reopen);
        if (!m) {
            error = 0;
            return nullptr;
        }
        if (SC_HANDLE service = OpenServiceW(m, name.c_str(), access))
            return service;
        error = GetLastError();
        if (error == ERROR_SERVICE_DOES_NOT_EXIST || error == ERROR_INVALID_NAME ||
            error == ERROR_ACCESS_DENIED)
            return nullptr;
        // otherwise a stale connection: once more with a fresh one
    }
    return nullptr;
}

ServiceState Win32Services::query(const std::string& serviceName) {
    std::lock_guard lock(mu_);
    DWORD error = 0;
    SC_HANDLE service = openService(toWide(serviceName), SERVICE_QUERY_STATUS, error);
    if (!service)
        return error == 0 ? ServiceState::NoManager : ServiceState::NotInstalled;
    SERVICE_STATUS status{};
    // Starting, stopping and paused all count as not running.
    bool running = QueryServiceStatus(service, &status) && status.dwCurrentState == SERVICE_RUNNING;
    CloseServiceHandle(service);
    return running ? ServiceState::Running : ServiceState::NotRunning;
}

std::optional<ProcessId> Win32Services::processOf(const std::string& serviceName) {
    std::lock_guard lock(mu_);
    DWORD error = 0;
    SC_HANDLE service = openService(toWide(serviceName), SERVICE_QUERY_STATUS, error);
    if (!service)
        return std::nullopt;
    SERVICE_STATUS_PROCESS status{};
    DWORD needed = 0;
    bool ok = QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status),
                                   sizeof status, &needed) &&
              status.dwCurrentState == SERVICE_RUNNING && status.dwProcessId != 0;
    CloseServiceHandle(service);
    return ok ? std::optional<ProcessId>(status.dwProcessId) : std::nullopt;
}

ServiceRemoval Win32Services::remove(const std::string& serviceName) {
    std::lock_guard lock(mu_);
    DWORD error = 0;
    SC_HANDLE service = openService(toWide(serviceName), SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE, error);
    if (!service) {
        if (error == ERROR_SERVICE_DOES_NOT_EXIST || error == ERROR_INVALID_NAME)
            return ServiceRemoval::NotInstalled;
        return error == ERROR_ACCESS_DENIED ? ServiceRemoval::Denied : ServiceRemoval::Failed;
    }
    // A service that is stopped already, or cannot take the control just now, is still deleted:
    // it goes when it has stopped.
    SERVICE_STATUS status{};
    ControlService(service, SERVICE_CONTROL_STOP, &status);
    bool deleted = DeleteService(service) || GetLastError() == ERROR_SERVICE_MARKED_FOR_DELETE;
    CloseServiceHandle(service);
    return deleted ? ServiceRemoval::Removed : ServiceRemoval::Failed;
}

} // namespace kes::host::win32
