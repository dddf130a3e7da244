#pragma once
// The stand-in's record of a service, written by the fake wireguard's service daemon.
// File format: "state=<start_pending|running|stop_pending>\npid=<daemon pid>\n", and for a real
// tunnel "interface=<name>\n" (the pid is then wireguard-go's); "delete=1\n" marks a service
// that the service manager was told to remove: it is gone once it no longer runs;
// "control=<socket path>" names the tunnel's configuration socket as its program sees the file
// system (a real tunnel's lies in the program's own mount namespace).
#include <optional>
#include <string>
#include <sys/types.h>

namespace kes::host::standin {

struct ServiceRecord {
    std::string state;
    pid_t pid = 0;
    std::string interfaceName; // a real tunnel: its state is that of this interface
    bool deleting = false;
    std::string control; // the tunnel's configuration socket, seen from the program
};

std::optional<ServiceRecord> readServiceRecord(const std::string& serviceName);
bool writeServiceRecord(const std::string& serviceName, const ServiceRecord& record);
bool removeServiceRecord(const std::string& serviceName);

} // namespace kes::host::standin
