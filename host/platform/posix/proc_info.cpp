#include "host/platform/posix/proc_info.h"

#include <cerrno>
#include <fstream>
#include <limits.h>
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

bool processExists(pid_t pid) {
    if (pid <= 0)
        return false;
    if (reapIfEnded(pid))
        return false;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    if (!in || !std::getline(in, stat))
        return false;
    // "pid (comm) S ...": the name may itself hold parentheses, so take the last one.
    auto close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size())
        return false;
    char state = stat[close + 2];
    return state != 'Z' && state != 'X' && state != 'x';
}

std::optional<std::string> processImageName(pid_t pid) {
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
    return path.substr(path.find_last_of('/') + 1);
}

} // namespace kes::host::standin
