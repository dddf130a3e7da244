#include "host/platform/posix/posix_services.h"

#include "host/core/host_timing.h"
#include "host/platform/posix/interface_state.h"
#include "host/platform/posix/proc_info.h"
#include "host/platform/posix/service_record.h"
#include "host/platform/posix/standin_paths.h"

#include <cerrno>
#include <csignal>
#include <sys/stat.h>
#include <thread>

namespace kes::host::standin {

namespace {
// The record's program is the one that wrote it, not a later one that got its id.
bool recordsItsProgram(const std::string& serviceName, const ServiceRecord& r) {
    if (!processExists(r.pid))
        return false;
    struct stat st {};
    auto started = processStartTime(r.pid);
    if (!started || ::stat(serviceFile(serviceName).c_str(), &st) != 0)
        return false;
    auto written = std::chrono::system_clock::time_point(std::chrono::duration_cast<TimePoint::duration>(
        std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    return *started <= written + timing::kRecordTimeLeeway;
}
} // namespace

ServiceState PosixServices::query(const std::string& serviceName) {
    std::optional<ServiceRecord> r = readServiceRecord(serviceName);
    if (!r)
        return ServiceState::NotInstalled;
    if (r->deleting && !processExists(r->pid)) {
        removeServiceRecord(serviceName);
        return ServiceState::NotInstalled;
    }
    // A real tunnel runs while its interface is up; one whose program died is installed but stopped.
    if (!r->interfaceName.empty())
        return interfaceState(r->interfaceName) == InterfaceState::Up ? ServiceState::Running
                                                                      : ServiceState::NotRunning;
    return (r->state == "running" && processExists(r->pid)) ? ServiceState::Running
                                                            : ServiceState::NotRunning;
}

std::optional<ProcessId> PosixServices::processOf(const std::string& serviceName) {
    if (query(serviceName) != ServiceState::Running)
        return std::nullopt;
    std::optional<ServiceRecord> r = readServiceRecord(serviceName);
    if (!r || r->pid <= 0)
        return std::nullopt;
    return static_cast<ProcessId>(r->pid);
}

ServiceRemoval PosixServices::remove(const std::string& serviceName) {
    std::optional<ServiceRecord> r = readServiceRecord(serviceName);
    if (!r)
        return ServiceRemoval::NotInstalled;
    if (!recordsItsProgram(serviceName, *r)) {
        // Nothing of it runs: deleted at once.
        return removeServiceRecord(serviceName) ? ServiceRemoval::Removed : ServiceRemoval::Failed;
    }
    if (::kill(r->pid, 0) != 0)
        return errno == EPERM ? ServiceRemoval::Denied : ServiceRemoval::Failed;
    // Marked before the stop, so that the program's own last writes come after the mark.
    r->deleting = true;
    if (!writeServiceRecord(serviceName, *r) || ::kill(r->pid, SIGTERM) != 0)
        return ServiceRemoval::Failed;
    // The program takes the tunnel down and reports it before it ends; once it has, nothing
    // of the service is left (as after the fake wireguard's own uninstall).
    auto deadline = std::chrono::steady_clock::now() + timing::kStandinServiceStopBound;
    while (processExists(r->pid) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    query(serviceName); // a record its program left behind goes now
    return ServiceRemoval::Removed;
}

} // namespace kes::host::standin
