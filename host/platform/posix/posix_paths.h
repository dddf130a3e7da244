#pragma once
#include "host/platform/platform.h"

namespace kes::host::standin {

class PosixPaths final : public Paths {
  public:
    std::string executablePath() override;
    std::optional<std::string> userDataBase() override; // $XDG_DATA_HOME, else ~/.local/share
    std::string sharedDataDirectory() override;         // "<state>/ProgramData"
    std::string systemDirectory() override;             // the stand-in's "taskkill.exe" folder
};

} // namespace kes::host::standin
