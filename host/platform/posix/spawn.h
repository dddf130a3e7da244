#pragma once
// Starts a program in a session of its own, stdin and stdout on /dev/null, no descriptors
// inherited but stderr, signals back to their defaults.
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kes::host::standin {

std::optional<pid_t> spawnDetached(const std::string& program, const std::vector<std::string>& args);

} // namespace kes::host::standin
