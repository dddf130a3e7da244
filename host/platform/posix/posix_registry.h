#pragma once
#include "host/platform/platform.h"

namespace kes::host::standin {

// Each key is a folder under "<state>/registry" with a "values" file, one value a line:
// "<name>\t<dword|sz|raw:<type>>\t<data>", names and texts escaped, raw data in hex.
class PosixRegistry final : public UserRegistry {
  public:
    std::unique_ptr<RegistryKey> open(const std::string& subkey, KeyAccess access) override;
    void announceSettingsChange(const std::string& area, milliseconds limit) override;
};

} // namespace kes::host::standin
