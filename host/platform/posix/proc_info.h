#pragma once
// What /proc tells about a process, and reaping our own children.
#include <chrono>
#include <optional>
#include <string>
#include <sys/types.h>

namespace kes::host::standin {

// Reaps `pid` if it is our child and has ended; true when it was reaped just now.
bool reapIfEnded(pid_t pid, int* status = nullptr);
// Exists and is not a zombie.
bool processExists(pid_t pid);
// Full path of /proc/<pid>/exe (a file replaced or deleted since: the path it had).
std::optional<std::string> processImagePath(pid_t pid);
// File name of /proc/<pid>/exe.
std::optional<std::string> processImageName(pid_t pid);
// When the process started (kernel clock ticks since boot, as wall-clock time).
std::optional<std::chrono::system_clock::time_point> processStartTime(pid_t pid);

} // namespace kes::host::standin
