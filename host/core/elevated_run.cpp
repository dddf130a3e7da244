#include "host/core/elevated_run.h"

#include "host/core/host_timing.h"

namespace kes::host {

ElevatedRun runElevated(Platform& p, const std::string& program, const std::vector<std::string>& args,
                        Wait wait) {
    if (program.empty())
        return {RunOutcome::Missing, nullptr};
    ElevatedStart start = p.elevation.runElevated(program, args);
    switch (start.status) {
    case ElevatedStart::Status::Cancelled:
        return {RunOutcome::Cancelled, nullptr};
    case ElevatedStart::Status::Failed:
        return {RunOutcome::Failed, nullptr};
    case ElevatedStart::Status::Started:
        break;
    }
    if (!start.process)
        return {RunOutcome::Ok, nullptr};
    if (wait == Wait::No)
        return {RunOutcome::Ok, std::move(start.process)};
    // An unreadable exit code counts as a failure; one still running at the limit reports
    // the still-active code and is left running.
    std::uint32_t code = start.process->waitForExit(timing::kElevatedRunLimit).value_or(1);
    return {code == 0 ? RunOutcome::Ok : RunOutcome::Failed, nullptr};
}

} // namespace kes::host
