#include "host/platform/posix/posix_services.h"

#include "host/platform/posix/interface_state.h"
#include "host/platform/posix/proc_info.h"
#include "host/platform/posix/service_record.h"

namespace kes::host::standin {

ServiceState PosixServices::query(const std::string& serviceName) {
    std::optional<ServiceRecord> r = readServiceRecord(serviceName);
    if (!r)
        return ServiceState::NotInstalled;
    // A real tunnel runs while its interface is up; one whose program died is installed but stopped.
    if (!r->interfaceName.empty())
        return interfaceState(r->interfaceName) == InterfaceState::Up ? ServiceState::Running
                                                                      : ServiceState::NotRunning;
    return (r->state == "running" && processExists(r->pid)) ? ServiceState::Running
                                                            : ServiceState::NotRunning;
}

} // namespace kes::host::standin
