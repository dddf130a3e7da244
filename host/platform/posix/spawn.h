#pragma once
// Starts a program in a session of its own, its standard streams on /dev/null (stderr to the
// file of KES_STANDIN_LOG in test builds), no descriptors inherited, signals at their defaults.
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace kes::host::standin {

std::optional<pid_t> spawnDetached(const std::string& program, const std::vector<std::string>& args);

} // namespace kes::host::standin
