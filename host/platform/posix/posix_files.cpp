#include "host/platform/posix/posix_files.h"

#include <cerrno>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace kes::host::standin {

namespace {
MakeDir makeDir(const std::string& path, mode_t mode) {
    if (::mkdir(path.c_str(), mode) == 0)
        return MakeDir::Created;
    return errno == EEXIST ? MakeDir::AlreadyExists : MakeDir::Failed;
}

bool writeAll(int fd, std::string_view data) {
    std::size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}
constexpr std::size_t kPieceSize = 1u << 20;

// A regular file opened for reading, never through a link; the open does not wait on a pipe.
int openRegular(const std::string& path, std::size_t maxBytes) {
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::uintmax_t>(st.st_size) > maxBytes) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads `fd` to its end in pieces; false on a read error or past `maxBytes` (a file that grew).
bool eachPiece(int fd, std::size_t maxBytes, const std::function<bool(std::string_view)>& piece) {
    std::vector<char> buf(kPieceSize);
    std::size_t total = 0;
    for (;;) {
        ssize_t n = ::read(fd, buf.data(), buf.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        total += static_cast<std::size_t>(n);
        if (total > maxBytes || !piece(std::string_view(buf.data(), static_cast<std::size_t>(n))))
            return false;
    }
}
} // namespace

bool PosixFiles::isFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

MakeDir PosixFiles::createDirectory(const std::string& path) {
    return makeDir(path, 0700);
}

MakeDir PosixFiles::createPrivateDirectory(const std::string& path) {
    MakeDir made = makeDir(path, 0700);
    if (made != MakeDir::AlreadyExists)
        return made;
    // Someone else's folder, or a link to one, is not taken over.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return MakeDir::Failed;
    if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0)
        return MakeDir::Failed;
    return MakeDir::AlreadyExists;
}

bool PosixFiles::createDeleteOnClose(const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    ::unlink(path.c_str());
    ::close(fd);
    return true;
}

bool PosixFiles::writeFile(const std::string& path, const std::string& data, FilePrivacy privacy) {
    // A new file of a name nobody could have chosen for us (mkostemp creates it exclusively,
    // owner-only), renamed over `path`: a hard or symbolic link there is replaced, and the file
    // it pointed at keeps its content and mode.
    std::string fresh = path + ".XXXXXX";
    int fd = ::mkostemp(fresh.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = (privacy == FilePrivacy::Private || ::fchmod(fd, 0644) == 0) && writeAll(fd, data);
    ok = (::close(fd) == 0) && ok;
    if (!ok || ::rename(fresh.c_str(), path.c_str()) != 0) {
        ::unlink(fresh.c_str());
        return false;
    }
    return true;
}

std::optional<std::string> PosixFiles::readFile(const std::string& path, std::size_t maxBytes) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string out;
    char buf[4096];
    while (out.size() < maxBytes) {
        std::size_t want = std::min(sizeof buf, maxBytes - out.size());
        ssize_t n = ::read(fd, buf, want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        out.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

bool PosixFiles::removeFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

std::optional<TimePoint> PosixFiles::modifiedTime(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return std::nullopt;
    return TimePoint(std::chrono::duration_cast<TimePoint::duration>(
        std::chrono::seconds(st.st_mtim.tv_sec) + std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
}

std::optional<std::vector<DirEntry>> PosixFiles::list(const std::string& directory) {
    DIR* d = ::opendir(directory.c_str());
    if (!d)
        return std::nullopt;
    std::vector<DirEntry> out;
    while (dirent* e = ::readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        DirEntry entry{name, e->d_type == DT_DIR, e->d_type == DT_LNK};
        if (e->d_type == DT_UNKNOWN) {
            struct stat st {};
            if (::lstat((directory + "/" + name).c_str(), &st) == 0) {
                entry.directory = S_ISDIR(st.st_mode);
                entry.link = S_ISLNK(st.st_mode);
            }
        }
        out.push_back(std::move(entry));
    }
    ::closedir(d);
    return out;
}

bool PosixFiles::readPieces(const std::string& path, std::size_t maxBytes,
                            const std::function<void(std::string_view)>& piece) {
    int fd = openRegular(path, maxBytes);
    if (fd < 0)
        return false;
    bool ok = eachPiece(fd, maxBytes, [&](std::string_view data) {
        piece(data);
        return true;
    });
    ::close(fd);
    return ok;
}

bool PosixFiles::copyToNewFile(const std::string& from, const std::string& to, std::size_t maxBytes,
                               const std::function<void(std::string_view)>& piece) {
    int in = openRegular(from, maxBytes);
    if (in < 0)
        return false;
    // Owner only, and runnable: it is a program the host starts.
    int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = eachPiece(in, maxBytes, [&](std::string_view data) {
        piece(data);
        return writeAll(out, data);
    });
    ::close(in);
    ok = (::close(out) == 0) && ok;
    if (!ok)
        ::unlink(to.c_str());
    return ok;
}

bool PosixFiles::replaceFile(const std::string& from, const std::string& to) {
    return ::rename(from.c_str(), to.c_str()) == 0;
}

std::unique_ptr<HeldFile> PosixFiles::holdUnchanged(const std::string&, std::size_t,
                                                    const std::function<void(std::string_view)>&) {
    return nullptr;
}

void PosixFiles::removeDownloadMark(const std::string&) {}

} // namespace kes::host::standin
