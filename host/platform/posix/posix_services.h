#pragma once
#include "host/platform/platform.h"

namespace kes::host::standin {

// Services are the records that the fake wireguard's service daemon keeps; a record whose
// daemon has gone counts as installed but not running, as a crashed service would. A record of
// a real tunnel (wireguard-go) is read through its interface. Removing a service marks its
// record and signals its program to stop, as the service manager stops and deletes one; the
// record goes when the program has.
class PosixServices final : public ServiceManager {
  public:
    ServiceState query(const std::string& serviceName) override;
    ServiceRemoval remove(const std::string& serviceName) override;
    std::optional<ProcessId> processOf(const std::string& serviceName) override;
};

} // namespace kes::host::standin
