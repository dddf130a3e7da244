#pragma once
#include "host/platform/platform.h"

namespace kes::host::win32 {

class Win32Paths final : public Paths {
  public:
    std::string executablePath() override;
    std::optional<std::string> userDataBase() override; // %LOCALAPPDATA%, when set and shorter than MAX_PATH
    std::string sharedDataDirectory() override;         // "C:\ProgramData\Kestrel"
    std::string systemDirectory() override;
};

} // namespace kes::host::win32
