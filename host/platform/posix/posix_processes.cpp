#include "host/platform/posix/posix_processes.h"

#include "common/time_scale.h"
#include "host/platform/posix/proc_info.h"
#include "host/platform/posix/spawn.h"

#include <climits>
#include <csignal>
#include <cstdlib>
#include <sys/wait.h>
#include <thread>

namespace kes::host::standin {

namespace {
pid_t toPid(ProcessId id) {
    return id > static_cast<ProcessId>(INT_MAX) ? 0 : static_cast<pid_t>(id);
}

// Polls `done` until it holds or the (scaled) limit passes.
template <typename F> bool pollUntil(milliseconds limit, F done) {
    auto deadline = std::chrono::steady_clock::now() + kes::time::scaled(limit);
    auto pause = std::chrono::microseconds(200);
    for (;;) {
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::microseconds(10000));
    }
}
} // namespace

std::optional<ProcessId> PosixProcesses::startHidden(const std::string& program,
                                                     const std::vector<std::string>& args) {
    auto pid = spawnDetached(program, args);
    if (!pid)
        return std::nullopt;
    return static_cast<ProcessId>(*pid);
}

bool PosixProcesses::alive(ProcessId id) {
    return processExists(toPid(id));
}

bool PosixProcesses::runsProgram(ProcessId id, const std::string& program) {
    std::optional<std::string> image = processImagePath(toPid(id));
    if (!image)
        return false;
    // /proc names the program by its real path: the folder of `program` is resolved the same
    // way (its file may have been replaced since the start).
    std::string wanted = program;
    auto cut = program.find_last_of('/');
    if (cut != std::string::npos && cut > 0) {
        char real[PATH_MAX];
        if (::realpath(program.substr(0, cut).c_str(), real))
            wanted = std::string(real) + program.substr(cut);
    }
    return *image == wanted;
}

std::optional<TimePoint> PosixProcesses::startTime(ProcessId id) {
    return processStartTime(toPid(id));
}

bool PosixProcesses::terminate(ProcessId id, std::uint32_t, milliseconds limit) {
    pid_t pid = toPid(id);
    if (pid <= 0 || ::kill(pid, SIGKILL) != 0)
        return false;
    pollUntil(limit, [pid] { return !processExists(pid); });
    return true;
}

std::optional<std::uint32_t> ChildProcess::waitForExit(milliseconds limit) {
    pid_t pid = toPid(id_);
    int status = 0;
    bool ended = pollUntil(limit, [&] { return reapIfEnded(pid, &status); });
    // One last look, as Windows reads the code after its wait: a program that ended just at
    // the limit still reports its own exit code.
    if (!ended)
        ended = reapIfEnded(pid, &status);
    if (!ended)
        return processExists(pid) ? std::optional<std::uint32_t>(kStillActive) : std::nullopt;
    if (WIFEXITED(status))
        return static_cast<std::uint32_t>(WEXITSTATUS(status));
    return 1u; // ended by a signal
}

} // namespace kes::host::standin
