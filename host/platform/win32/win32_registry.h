#pragma once
#include "host/platform/platform.h"

namespace kes::host::win32 {

// HKEY_CURRENT_USER; texts are REG_SZ in UTF-16 with the terminating zero in the size.
class Win32Registry final : public UserRegistry {
  public:
    std::unique_ptr<RegistryKey> open(const std::string& subkey, KeyAccess access) override;
    void announceSettingsChange(const std::string& area, milliseconds limit) override;
};

} // namespace kes::host::win32
