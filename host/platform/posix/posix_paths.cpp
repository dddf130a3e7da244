#include "host/platform/posix/posix_paths.h"

#include "host/platform/posix/standin_paths.h"

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

#ifndef KES_STANDIN_SYSTEM_DIR
#define KES_STANDIN_SYSTEM_DIR "/usr/lib/kestrel/system"
#endif

namespace kes::host::standin {

std::string PosixPaths::executablePath() {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

std::optional<std::string> PosixPaths::userDataBase() {
    std::string base;
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/')
        base = xdg;
    else if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        base = std::string(home) + "/.local/share";
    else
        return std::nullopt;
    // It plays the per-user application-data folder, which always exists on Windows; a fresh
    // account here may not have it yet.
    std::error_code ec;
    std::filesystem::create_directories(base, ec);
    return base;
}

std::string PosixPaths::sharedDataDirectory() {
    return stateDirectory() + "/ProgramData";
}

std::string PosixPaths::systemDirectory() {
#ifdef KES_TEST_HOOKS
    if (const char* dir = std::getenv("KES_SYSTEM_DIR"); dir && dir[0] == '/')
        return dir;
#endif
    return KES_STANDIN_SYSTEM_DIR;
}

} // namespace kes::host::standin
