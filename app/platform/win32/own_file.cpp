#include "app/platform/own_file.h"

// windows.h first: the other Windows headers need its types.
#include <windows.h>

#include <fcntl.h>
#include <io.h>

namespace kes::platform {

bool openOwnFileForWriting(QFile& file, const QString& path, bool truncate) {
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself instead of what it points at; the checks
    // below then refuse it. Truncating waits for the checks, so nothing else is ever emptied.
    const std::wstring wide = path.toStdWString();
    HANDLE h = CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool ours = GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info) &&
                      !(info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) &&
                      info.nNumberOfLinks == 1;
    LARGE_INTEGER zero{};
    const bool placed = truncate ? (SetFilePointerEx(h, zero, nullptr, FILE_BEGIN) && SetEndOfFile(h))
                                 : SetFilePointerEx(h, zero, nullptr, FILE_END) != 0;
    if (!ours || !placed) {
        CloseHandle(h);
        return false;
    }
    const int fd =
        _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_WRONLY | _O_BINARY | (truncate ? 0 : _O_APPEND));
    if (fd < 0) {
        CloseHandle(h);
        return false;
    }
    const QIODevice::OpenMode mode =
        QIODevice::WriteOnly | QIODevice::Unbuffered | (truncate ? QIODevice::OpenMode{} : QIODevice::Append);
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        _close(fd);
        return false;
    }
    return true;
}

} // namespace kes::platform
