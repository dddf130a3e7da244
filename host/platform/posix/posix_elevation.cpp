#include "host/platform/posix/posix_elevation.h"

#include "host/platform/posix/posix_processes.h"
#include "host/platform/posix/spawn.h"

#include <cstdlib>
#include <cstring>
#include <optional>
#include <unistd.h>

namespace kes::host::standin {

namespace {
bool promptDeclined() {
#ifdef KES_TEST_HOOKS
    const char* v = std::getenv("KES_FAKE_UAC");
    return v && std::strcmp(v, "decline") == 0;
#else
    return false;
#endif
}

// nullopt: the process's own state decides.
std::optional<bool> fakedElevation() {
#ifdef KES_TEST_HOOKS
    if (const char* v = std::getenv("KES_FAKE_ELEVATED"); v && v[0])
        return std::strcmp(v, "0") != 0;
#endif
    return std::nullopt;
}
} // namespace

ElevatedStart PosixElevation::runElevated(const std::string& program, const std::vector<std::string>& args) {
    if (promptDeclined())
        return {ElevatedStart::Status::Cancelled, nullptr};
    auto pid = spawnDetached(program, args);
    if (!pid)
        return {ElevatedStart::Status::Failed, nullptr};
    return {ElevatedStart::Status::Started, std::make_unique<ChildProcess>(static_cast<ProcessId>(*pid))};
}

ElevatedStart::Status PosixElevation::relaunchElevated(const std::string& program,
                                                      const std::vector<std::string>& args) {
    if (promptDeclined())
        return ElevatedStart::Status::Cancelled;
    return spawnDetached(program, args) ? ElevatedStart::Status::Started : ElevatedStart::Status::Failed;
}

bool PosixElevation::processElevated() {
    if (auto faked = fakedElevation())
        return *faked;
    return ::geteuid() == 0;
}

} // namespace kes::host::standin
