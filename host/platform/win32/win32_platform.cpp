// The Win32 layer assembled into the one Platform of the process.
#include "common/time_scale.h"
#include "host/platform/built_digests.h"
#include "host/platform/win32/win32_elevation.h"
#include "host/platform/win32/win32_files.h"
#include "host/platform/win32/win32_paths.h"
#include "host/platform/win32/win32_processes.h"
#include "host/platform/win32/win32_registry.h"
#include "host/platform/win32/win32_services.h"
#include "host/platform/win32/win32_tunnel_control.h"

// windows.h first: the other Windows headers need its types.
#include <windows.h>

#include <objbase.h>

namespace kes::host {

namespace {
class ScaledClock final : public Clock {
  public:
    void sleep(milliseconds d) override { Sleep(static_cast<DWORD>(kes::time::scaledMs(d))); }
};
} // namespace

Platform& systemPlatform() {
    static win32::Win32Services services;
    static win32::Win32Processes processes;
    static win32::Win32Elevation elevation;
    static win32::Win32Registry registry;
    static win32::Win32Files files;
    static win32::Win32Paths paths;
    static ScaledClock clock;
    static BuiltDigests digests;
    static win32::Win32TunnelControl tunnel;
    static Platform platform{services, processes, elevation, registry,          files,
                             paths,    clock,     digests,   systemLogonStart(), tunnel};
    return platform;
}

// ShellExecuteEx needs a single-threaded apartment on the thread that calls it.
void enterPlatformThread() {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
}
void leavePlatformThread() {
    CoUninitialize();
}

} // namespace kes::host
