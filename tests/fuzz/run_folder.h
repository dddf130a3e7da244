#pragma once
// A private folder for one fuzz run that writes files: in memory where there is /dev/shm, gone
// when the run ends. Each holds ".lock", locked for as long as its run lives; a folder whose lock
// nobody holds was left by a run that ended on one of libFuzzer's own paths (a crash, a time-out,
// a kill) that skip atexit, and the next run of any target removes it. A folder without ".lock"
// is still being made.
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/file.h>
#include <unistd.h>

namespace kes::fuzz {

namespace detail {
inline const std::string kPrefix = "kes-fuzz-";

inline void removeAbandoned(const std::filesystem::path& root) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(root, ec)) {
        if (entry.path().filename().string().rfind(kPrefix, 0) != 0)
            continue;
        const int fd = ::open((entry.path() / ".lock").c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            std::filesystem::remove_all(entry.path(), ec);
        ::close(fd);
    }
}

// Locked before it gets its name, so no other run ever sees it unlocked. The descriptor stays
// open until the process ends, which releases the lock however it ends.
inline bool lockFolder(const std::string& dir) {
    const std::string pending = dir + "/.lock.new";
    const int fd = ::open(pending.c_str(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
    return fd >= 0 && ::flock(fd, LOCK_EX) == 0 && ::rename(pending.c_str(), (dir + "/.lock").c_str()) == 0;
}

inline std::string& made() {
    static std::string dir;
    return dir;
}
inline void removeMade() {
    std::error_code ec;
    std::filesystem::remove_all(made(), ec);
}
} // namespace detail

// "<root>/kes-fuzz-<name>-XXXXXX"; aborts when neither root takes it. Once per process.
inline std::string makeRunFolder(const std::string& name) {
    const std::string roots[] = {"/dev/shm", "/tmp"};
    for (const std::string& root : roots)
        detail::removeAbandoned(root);
    for (const std::string& root : roots) {
        std::string dir = root + "/" + detail::kPrefix + name + "-XXXXXX";
        if (!::mkdtemp(dir.data()))
            continue;
        if (!detail::lockFolder(dir)) {
            std::error_code ec;
            std::filesystem::remove_all(dir, ec);
            continue;
        }
        detail::made() = dir;
        std::atexit(detail::removeMade);
        return dir;
    }
    std::abort();
}

} // namespace kes::fuzz
