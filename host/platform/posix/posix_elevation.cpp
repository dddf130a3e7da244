#include "host/platform/posix/posix_elevation.h"

#include "host/platform/posix/posix_processes.h"
#include "host/platform/posix/spawn.h"

#include <cstdlib>
#include <cstring>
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
} // namespace

ElevatedStart PosixElevation::runElevated(const std::string& program, const std::vector<std::string>& args) {
    if (promptDeclined())
        return {ElevatedStart::Status::Cancelled, nullptr};
    auto pid = spawnDetached(program, args);
    if (!pid)
        return {ElevatedStart::Status::Failed, nullptr};
    return {ElevatedStart::Status::Started, std::make_unique<ChildProcess>(static_cast<ProcessId>(*pid))};
}

bool PosixElevation::processElevated() {
    return ::geteuid() == 0;
}

} // namespace kes::host::standin
