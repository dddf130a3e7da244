#include "host/platform/posix/posix_files.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kes::host::standin {

namespace {
MakeDir makeDir(const std::string& path, mode_t mode) {
    if (::mkdir(path.c_str(), mode) == 0)
        return MakeDir::Created;
    return errno == EEXIST ? MakeDir::AlreadyExists : MakeDir::Failed;
}

bool writeAll(int fd, const std::string& data) {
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
    mode_t mode = privacy == FilePrivacy::Private ? 0600 : 0644;
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    // An older file keeps its mode on O_CREAT; a private one must not stay readable.
    if (privacy == FilePrivacy::Private)
        ::fchmod(fd, 0600);
    bool ok = writeAll(fd, data);
    return (::close(fd) == 0) && ok;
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

void PosixFiles::removeDownloadMark(const std::string&) {}

} // namespace kes::host::standin
