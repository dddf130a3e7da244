#include "app/platform/own_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kes::platform {

bool openOwnFileForWriting(QFile& file, const QString& path, bool truncate) {
    // O_NONBLOCK: a planted pipe without a reader must not hang the open; no effect on files.
    // Truncating waits for the checks below, so nothing else is ever emptied.
    const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | (truncate ? 0 : O_APPEND);
    const int fd = ::open(QFile::encodeName(path).constData(), flags, 0600);
    if (fd < 0)
        return false;
    struct stat st {};
    const bool ours =
        ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == ::geteuid();
    if (!ours || (truncate && ::ftruncate(fd, 0) != 0) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return false;
    }
    const QIODevice::OpenMode mode =
        QIODevice::WriteOnly | QIODevice::Unbuffered | (truncate ? QIODevice::OpenMode{} : QIODevice::Append);
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

} // namespace kes::platform
