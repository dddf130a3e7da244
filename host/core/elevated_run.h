#pragma once
// Runs a program with administrator rights and tells how it went.
#include "host/platform/platform.h"

#include <memory>
#include <string>
#include <vector>

namespace kes::host {

enum class RunOutcome {
    Ok,        // started, and (when waited for) ended with exit code 0
    Failed,    // start failed, non-zero exit code, or still running at the time limit
    Missing,   // no program to run
    Cancelled, // the user declined the elevation prompt
};

struct ElevatedRun {
    RunOutcome outcome = RunOutcome::Failed;
    std::unique_ptr<ProcessHandle> process; // only without waiting, when the start gave one
};

enum class Wait { No, Yes };

ElevatedRun runElevated(Platform& p, const std::string& program, const std::vector<std::string>& args,
                        Wait wait);

} // namespace kes::host
