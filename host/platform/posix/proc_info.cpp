#include "host/platform/posix/proc_info.h"

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <limits.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace kes::host::standin {

bool reapIfEnded(pid_t pid, int* status) {
    int st = 0;
    pid_t r;
    do {
        r = ::waitpid(pid, &st, WNOHANG);
    } while (r < 0 && errno == EINTR);
    if (r == pid && status)
        *status = st;
    return r == pid;
}

namespace {
// The fields of /proc/<pid>/stat after "pid (comm) ", the first being the state; nullopt when
// it cannot be read.
std::optional<std::string> statAfterName(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!in || !std::getline(in, stat))
        return std::nullopt;
    // The name may itself hold parentheses, so take the last one.
    auto close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size())
        return std::nullopt;
    return stat.substr(close + 2);
}

std::chrono::nanoseconds clockNow(clockid_t clock) {
    timespec ts{};
    ::clock_gettime(clock, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}
} // namespace

bool processExists(pid_t pid) {
    if (pid <= 0)
        return false;
    if (reapIfEnded(pid))
        return false;
    std::optional<std::string> fields = statAfterName(pid);
    if (!fields)
        return false;
    char state = (*fields)[0];
    return state != 'Z' && state != 'X' && state != 'x';
}

std::optional<std::string> processImagePath(pid_t pid) {
    if (pid <= 0)
        return std::nullopt;
    char buf[PATH_MAX];
    std::string link = "/proc/" + std::to_string(pid) + "/exe";
    ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
    if (n <= 0)
        return std::nullopt;
    std::string path(buf, static_cast<std::size_t>(n));
    const std::string deleted = " (deleted)";
    if (path.size() > deleted.size() &&
        path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
        path.resize(path.size() - deleted.size());
    return path;
}

std::optional<std::string> processImageName(pid_t pid) {
    std::optional<std::string> path = processImagePath(pid);
    if (!path)
        return std::nullopt;
    return path->substr(path->find_last_of('/') + 1);
}

std::optional<std::chrono::system_clock::time_point> processStartTime(pid_t pid) {
    if (pid <= 0)
        return std::nullopt;
    std::optional<std::string> fields = statAfterName(pid);
    if (!fields)
        return std::nullopt;
    // Field 22 of the whole line, the 20th from the state on: clock ticks since boot.
    std::istringstream in(*fields);
    std::string field;
    for (int i = 0; i < 20 && in >> field; ++i) {
    }
    if (!in)
        return std::nullopt;
    char* end = nullptr;
    unsigned long long ticks = std::strtoull(field.c_str(), &end, 10);
    long perSecond = ::sysconf(_SC_CLK_TCK);
    if (!end || *end != '\0' || perSecond <= 0)
        return std::nullopt;
    const auto hz = static_cast<unsigned long long>(perSecond);
    const auto sinceBoot =
        std::chrono::seconds(ticks / hz) + std::chrono::nanoseconds((ticks % hz) * 1000000000ull / hz);
    // The boot as wall-clock time, to the nanosecond (the kernel's own boot time is in seconds).
    const auto boot = clockNow(CLOCK_REALTIME) - clockNow(CLOCK_BOOTTIME);
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(boot + sinceBoot));
}

} // namespace kes::host::standin
