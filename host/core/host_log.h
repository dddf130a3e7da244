#pragma once
// The host's own log: where it goes, and what it says of itself for the diagnostics. Lines
// name a call and its outcome, never its arguments (a configuration holds the tunnel's keys).
#include "host/core/log_sink.h"
#include "host/platform/platform.h"

#include <string>
#include <string_view>
#include <vector>

namespace kes::host {

inline constexpr std::string_view kHostLogStem = "kestrel-host";

// Opens the host's log once per process: an elevated host writes in its protected folder (in a
// folder the user may write, any of the user's programs could point the log at a system file),
// one without rights in the user's data folder. With neither, the host runs on without a log.
void startHostLog(Platform& p);

// A line in the host's log; nothing before startHostLog or without a log.
void logHost(std::string_view category, std::string_view message);

// The host's log files, newest first, or why there are none.
struct HostLogState {
    std::vector<std::string> files;
    std::string absence;
};
HostLogState hostLogState();

} // namespace kes::host
