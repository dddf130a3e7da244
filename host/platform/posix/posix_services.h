#pragma once
#include "host/platform/platform.h"

namespace kes::host::standin {

// Services are the records that the fake wireguard's service daemon keeps; a record whose
// daemon has gone counts as installed but not running, as a crashed service would. A record of
// a real tunnel (wireguard-go) is read through its interface.
class PosixServices final : public ServiceManager {
  public:
    ServiceState query(const std::string& serviceName) override;
};

} // namespace kes::host::standin
