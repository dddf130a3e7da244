#pragma once
// The stand-in's record of a service, written by the fake wireguard's service daemon.
// File format: "state=<start_pending|running|stop_pending>\npid=<daemon pid>\n".
#include <optional>
#include <string>
#include <sys/types.h>

namespace kes::host::standin {

struct ServiceRecord {
    std::string state;
    pid_t pid = 0;
};

std::optional<ServiceRecord> readServiceRecord(const std::string& serviceName);
bool writeServiceRecord(const std::string& serviceName, const ServiceRecord& record);
bool removeServiceRecord(const std::string& serviceName);

} // namespace kes::host::standin
