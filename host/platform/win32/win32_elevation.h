#pragma once
#include "host/platform/platform.h"

namespace kes::host::win32 {

// ShellExecuteEx with "runas", hidden: Windows asks the user unless we already run elevated.
class Win32Elevation final : public Elevation {
  public:
    ElevatedStart runElevated(const std::string& program, const std::vector<std::string>& args) override;
    ElevatedStart::Status relaunchElevated(const std::string& program,
                                           const std::vector<std::string>& args) override;
    bool processElevated() override;
};

} // namespace kes::host::win32
