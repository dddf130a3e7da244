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

ServiceState Win32Services::query(const std::string& serviceName) {
    std::lock_guard lock(mu_);
    std::wstring name = toWide(serviceName);
    for (bool reopen : {false, true}) {
        SC_HANDLE m = manager(reopen);
        if (!m)
            return ServiceState::NoManager;
        SC_HANDLE service = OpenServiceW(m, name.c_str(), SERVICE_QUERY_STATUS);
        if (!service) {
            DWORD error = GetLastError();
            if (error == ERROR_SERVICE_DOES_NOT_EXIST || error == ERROR_INVALID_NAME)
                return ServiceState::NotInstalled;
            if (!reopen)
                continue; // a stale connection: once more with a fresh one
            return ServiceState::NotInstalled;
        }
        SERVICE_STATUS status{};
        // Starting, stopping and paused all count as not running.
        bool running = QueryServiceStatus(service, &status) && status.dwCurrentState == SERVICE_RUNNING;
        CloseServiceHandle(service);
        return running ? ServiceState::Running : ServiceState::NotRunning;
    }
    return ServiceState::NotInstalled;
}

ServiceRemoval Win32Services::remove(const std::string& serviceName) {
    std::lock_guard lock(mu_);
    std::wstring name = toWide(serviceName);
    for (bool reopen : {false, true}) {
        SC_HANDLE m = manager(reopen);
        if (!m)
            return ServiceRemoval::Failed;
        SC_HANDLE service = OpenServiceW(m, name.c_str(), SERVICE_STOP | SERVICE_QUERY_STATUS | DELETE);
        if (!service) {
            DWORD error = GetLastError();
            if (error == ERROR_SERVICE_DOES_NOT_EXIST || error == ERROR_INVALID_NAME)
                return ServiceRemoval::NotInstalled;
            if (error == ERROR_ACCESS_DENIED)
                return ServiceRemoval::Denied;
            if (!reopen)
                continue; // a stale connection: once more with a fresh one
            return ServiceRemoval::Failed;
        }
        // A service that is stopped already, or cannot take the control just now, is still
        // deleted: it goes when it has stopped.
        SERVICE_STATUS status{};
        ControlService(service, SERVICE_CONTROL_STOP, &status);
        bool deleted = DeleteService(service) || GetLastError() == ERROR_SERVICE_MARKED_FOR_DELETE;
        CloseServiceHandle(service);
        return deleted ? ServiceRemoval::Removed : ServiceRemoval::Failed;
    }
    return ServiceRemoval::Failed;
}

} // namespace kes::host::win32
