#include "host/platform/win32/win32_services.h"

#include "host/platform/win32/wide.h"

#include <windows.h>

namespace kes::host::win32 {

ServiceState Win32Services::query(const std::string& serviceName) {
    SC_HANDLE manager = OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT);
    if (!manager)
        return ServiceState::NoManager;
    ServiceState state = ServiceState::NotInstalled;
    if (SC_HANDLE service = OpenServiceW(manager, toWide(serviceName).c_str(), SERVICE_QUERY_STATUS)) {
        SERVICE_STATUS status{};
        // Starting, stopping and paused all count as not running.
        state = (QueryServiceStatus(service, &status) && status.dwCurrentState == SERVICE_RUNNING) ? ServiceState::Running
                                                                                                    : ServiceState::NotRunning;
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
    return state;
}

} // namespace kes::host::win32
