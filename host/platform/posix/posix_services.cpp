#include "host/platform/posix/posix_services.h"

#include "host/platform/posix/proc_info.h"
#include "host/platform/posix/service_record.h"

namespace kes::host::standin {

ServiceState PosixServices::query(const std::string& serviceName) {
    std::optional<ServiceRecord> r = readServiceRecord(serviceName);
    if (!r)
        return ServiceState::NotInstalled;
    return (r->state == "running" && processExists(r->pid)) ? ServiceState::Running
                                                            : ServiceState::NotRunning;
}

} // namespace kes::host::standin
