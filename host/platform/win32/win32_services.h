#pragma once
#include "host/platform/platform.h"

namespace kes::host::win32 {

class Win32Services final : public ServiceManager {
public:
    ServiceState query(const std::string& serviceName) override;
};

} // namespace kes::host::win32
