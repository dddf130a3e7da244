#pragma once
// The end of a command that ran a shell controller: the controller stops and goes, then the
// command waits for the flows it started (a measurement, a heal) to see that and end, so the
// process does not exit with coroutines still suspended on the way.
#include "app/shell/shell_state.h"

#include <QCoroTask>
#include <memory>

namespace kesctl {

// False when a flow still ran after the (scaled) limit.
QCoro::Task<bool> retireShell(std::unique_ptr<kes::ShellState> shell);

} // namespace kesctl
