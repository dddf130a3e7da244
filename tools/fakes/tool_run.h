#pragma once
// Runs a system tool (ip, wg, wireguard-go) found on PATH and waits for it: what it printed,
// and how it ended. Only the real-tunnel mode of the fake wireguard needs this.
#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kes::fakes {

struct ToolResult {
    int exitCode = -1;  // -1: not started, killed, or past the limit
    std::string output; // standard output and error together, trimmed
    bool ok() const { return exitCode == 0; }
};

// `input` is written to its standard input (then closed), so secrets never go on a command line.
ToolResult runTool(const std::vector<std::string>& argv, const std::string& input,
                   std::chrono::milliseconds limit);
// Starts a tool that keeps running (wireguard-go), in a session of its own, detached.
std::optional<pid_t> startTool(const std::vector<std::string>& argv);
// Full path of `name` on PATH, empty when it is not there.
std::string findOnPath(const std::string& name);

} // namespace kes::fakes
