#pragma once
#include "host/platform/platform.h"

namespace kes::host::standin {

// There is no elevation prompt here: the program is spawned directly. Test builds can play a
// declined prompt with KES_FAKE_UAC=decline, and an unelevated process with KES_FAKE_ELEVATED=0.
class PosixElevation final : public Elevation {
  public:
    ElevatedStart runElevated(const std::string& program, const std::vector<std::string>& args) override;
    ElevatedStart::Status relaunchElevated(const std::string& program,
                                           const std::vector<std::string>& args) override;
    bool processElevated() override;
};

} // namespace kes::host::standin
