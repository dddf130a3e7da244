// The Linux stand-in assembled into the one Platform of the process.
#include "common/time_scale.h"
#include "host/platform/built_digests.h"
#include "host/platform/posix/posix_elevation.h"
#include "host/platform/posix/posix_files.h"
#include "host/platform/posix/posix_paths.h"
#include "host/platform/posix/posix_processes.h"
#include "host/platform/posix/posix_registry.h"
#include "host/platform/posix/posix_services.h"
#include "host/platform/posix/posix_tunnel_control.h"

#include <thread>

namespace kes::host {

namespace {
class ScaledClock final : public Clock {
  public:
    void sleep(milliseconds d) override { std::this_thread::sleep_for(kes::time::scaled(d)); }
};
} // namespace

Platform& systemPlatform() {
    static standin::PosixServices services;
    static standin::PosixProcesses processes;
    static standin::PosixElevation elevation;
    static standin::PosixRegistry registry;
    static standin::PosixFiles files;
    static standin::PosixPaths paths;
    static ScaledClock clock;
    static BuiltDigests digests;
    static standin::PosixTunnelControl tunnel;
    static Platform platform{services, processes, elevation, registry,          files,
                             paths,    clock,     digests,   systemLogonStart(), tunnel};
    return platform;
}

void enterPlatformThread() {}
void leavePlatformThread() {}

} // namespace kes::host
