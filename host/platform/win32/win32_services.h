#pragma once
#include "host/platform/platform.h"

#include <mutex>
#include <windows.h>

namespace kes::host::win32 {

// The state is asked afresh on every query; only the connection to the service manager is
// kept, as opening it costs more than the query itself.
class Win32Services final : public ServiceManager {
  public:
    ~Win32Services() override;
    ServiceState query(const std::string& serviceName) override;
    // Stop control, then delete: the service goes once it has stopped.
    ServiceRemoval remove(const std::string& serviceName) override;
    std::optional<ProcessId> processOf(const std::string& serviceName) override;

  private:
    SC_HANDLE manager(bool reopen);
    // The service opened with `access`, through the kept connection or, when that has gone
    // stale, a fresh one; nullptr otherwise, with the error (0: no service manager).
    SC_HANDLE openService(const std::wstring& name, DWORD access, DWORD& error);
    std::mutex mu_;
    SC_HANDLE manager_ = nullptr;
};

} // namespace kes::host::win32
