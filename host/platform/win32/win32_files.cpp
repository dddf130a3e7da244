#include "host/platform/win32/win32_files.h"

#include "host/platform/win32/wide.h"
#include "host/platform/win32/win32_security.h"
#include "host/platform/win32/win32_time.h"

#include <algorithm>
#include <cstdint>
#include <vector>
#include <windows.h>

namespace kes::host::win32 {

namespace {
constexpr const wchar_t* kZoneStream = L":Zone.Identifier";

bool writeAll(HANDLE h, std::string_view data) {
    std::size_t done = 0;
    while (done < data.size()) {
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(data.size() - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(h, data.data() + done, chunk, &written, nullptr) || written == 0)
            return false;
        done += written;
    }
    return true;
}
constexpr DWORD kPieceSize = 1u << 20;

// A regular file opened for reading; a link or junction is opened as itself and refused, and so
// is a folder or anything that is not a file on a disk. Nobody may write to it while it is open.
HANDLE openRegular(const std::string& path, std::size_t maxBytes,
                   DWORD share = FILE_SHARE_READ | FILE_SHARE_DELETE) {
    HANDLE h = CreateFileW(toWide(path).c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return h;
    BY_HANDLE_FILE_INFORMATION info{};
    bool regular = GetFileType(h) == FILE_TYPE_DISK && GetFileInformationByHandle(h, &info) &&
                   !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT));
    const std::uint64_t size = (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (!regular || size > maxBytes) {
        CloseHandle(h);
        return INVALID_HANDLE_VALUE;
    }
    return h;
}

// Reads `h` to its end in pieces; false on a read error or past `maxBytes`.
bool eachPiece(HANDLE h, std::size_t maxBytes, const std::function<bool(std::string_view)>& piece) {
    std::vector<char> buf(kPieceSize);
    std::size_t total = 0;
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(h, buf.data(), kPieceSize, &got, nullptr))
            return false;
        if (got == 0)
            return true;
        total += got;
        if (total > maxBytes || !piece(std::string_view(buf.data(), got)))
            return false;
    }
}
} // namespace

bool Win32Files::isFile(const std::string& path) {
    DWORD a = GetFileAttributesW(toWide(path).c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

MakeDir Win32Files::createDirectory(const std::string& path) {
    if (CreateDirectoryW(toWide(path).c_str(), nullptr))
        return MakeDir::Created;
    return GetLastError() == ERROR_ALREADY_EXISTS ? MakeDir::AlreadyExists : MakeDir::Failed;
}

MakeDir Win32Files::createPrivateDirectory(const std::string& path) {
    std::wstring wpath = toWide(path);
    SecurityAttributes sa(kPrivateFolderSddl);
    if (!sa.get())
        return MakeDir::Failed;
    if (CreateDirectoryW(wpath.c_str(), sa.get()))
        return MakeDir::Created;
    if (GetLastError() != ERROR_ALREADY_EXISTS)
        return MakeDir::Failed;
    // Anyone may create folders in ProgramData: a folder someone made before us is taken
    // over (owner and DACL replaced) or not used at all, and so is a link or a file of that name.
    DWORD a = GetFileAttributesW(wpath.c_str());
    if (a == INVALID_FILE_ATTRIBUTES || !(a & FILE_ATTRIBUTE_DIRECTORY) || (a & FILE_ATTRIBUTE_REPARSE_POINT))
        return MakeDir::Failed;
    if (!takeOver(wpath, kPrivateFolderSddl))
        return MakeDir::Failed;
    return MakeDir::AlreadyExists;
}

bool Win32Files::createDeleteOnClose(const std::string& path) {
    HANDLE h = CreateFileW(toWide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(h);
    return true;
}

bool Win32Files::writeFile(const std::string& path, const std::string& data, FilePrivacy privacy) {
    std::wstring wpath = toWide(path);
    SecurityAttributes sa(kPrivateFileSddl);
    if (privacy == FilePrivacy::Private && !sa.get())
        return false;
    // A new file (its descriptor applies only to a new one) under a name of its own, renamed
    // over `path`: a file, hard link or symbolic link there is replaced, never written through.
    std::wstring fresh;
    HANDLE h = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 8 && h == INVALID_HANDLE_VALUE; ++attempt) {
        fresh = wpath + L"." + std::to_wstring(GetCurrentProcessId()) + L"-" +
                std::to_wstring(GetTickCount64()) + L"-" + std::to_wstring(attempt) + L".new";
        h = CreateFileW(fresh.c_str(), GENERIC_WRITE, 0, privacy == FilePrivacy::Private ? sa.get() : nullptr,
                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            return false;
    }
    if (h == INVALID_HANDLE_VALUE)
        return false;
    bool ok = writeAll(h, data);
    ok = CloseHandle(h) && ok;
    if (!ok ||
        !MoveFileExW(fresh.c_str(), wpath.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(fresh.c_str());
        return false;
    }
    return true;
}

std::optional<std::string> Win32Files::readFile(const std::string& path, std::size_t maxBytes) {
    HANDLE h = CreateFileW(toWide(path).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::string out;
    char buf[4096];
    while (out.size() < maxBytes) {
        DWORD want = static_cast<DWORD>(std::min(sizeof buf, maxBytes - out.size()));
        DWORD got = 0;
        if (!ReadFile(h, buf, want, &got, nullptr) || got == 0)
            break;
        out.append(buf, got);
    }
    CloseHandle(h);
    return out;
}

bool Win32Files::removeFile(const std::string& path) {
    return DeleteFileW(toWide(path).c_str());
}

std::optional<TimePoint> Win32Files::modifiedTime(const std::string& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(toWide(path).c_str(), GetFileExInfoStandard, &data))
        return std::nullopt;
    return fromFileTime(data.ftLastWriteTime);
}

std::optional<std::vector<DirEntry>> Win32Files::list(const std::string& directory) {
    WIN32_FIND_DATAW fd{};
    std::wstring pattern = toWide(directory) + L"\\*";
    HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE)
        return std::nullopt;
    std::vector<DirEntry> out;
    do {
        std::wstring name = fd.cFileName;
        if (name == L"." || name == L"..")
            continue;
        out.push_back({toUtf8(name), (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                       (fd.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0});
    } while (FindNextFileW(find, &fd));
    FindClose(find);
    return out;
}

bool Win32Files::readPieces(const std::string& path, std::size_t maxBytes,
                            const std::function<void(std::string_view)>& piece) {
    HANDLE h = openRegular(path, maxBytes);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    bool ok = eachPiece(h, maxBytes, [&](std::string_view data) {
        piece(data);
        return true;
    });
    CloseHandle(h);
    return ok;
}

bool Win32Files::copyToNewFile(const std::string& from, const std::string& to, std::size_t maxBytes,
                               const std::function<void(std::string_view)>& piece) {
    HANDLE in = openRegular(from, maxBytes);
    if (in == INVALID_HANDLE_VALUE)
        return false;
    // No descriptor of its own: the new file inherits the protected folder's.
    std::wstring wto = toWide(to);
    HANDLE out =
        CreateFileW(wto.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE) {
        CloseHandle(in);
        return false;
    }
    bool ok = eachPiece(in, maxBytes, [&](std::string_view data) {
        piece(data);
        return writeAll(out, data);
    });
    CloseHandle(in);
    ok = CloseHandle(out) && ok;
    if (!ok)
        DeleteFileW(wto.c_str());
    return ok;
}

bool Win32Files::replaceFile(const std::string& from, const std::string& to) {
    return MoveFileExW(toWide(from).c_str(), toWide(to).c_str(),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

namespace {
// Open for reading, and nobody else may write, rename or delete the file meanwhile.
class Win32HeldFile final : public HeldFile {
  public:
    explicit Win32HeldFile(HANDLE h) : h_(h) {}
    ~Win32HeldFile() override { CloseHandle(h_); }
    Win32HeldFile(const Win32HeldFile&) = delete;
    Win32HeldFile& operator=(const Win32HeldFile&) = delete;

  private:
    HANDLE h_;
};
} // namespace

std::unique_ptr<HeldFile> Win32Files::holdUnchanged(const std::string& path, std::size_t maxBytes,
                                                    const std::function<void(std::string_view)>& piece) {
    // Sharing reads only: the open fails while anyone has the file open to write or delete it,
    // and while it is held nobody can open it so, rename it or delete it. Starting a program
    // from it only reads it.
    HANDLE h = openRegular(path, maxBytes, FILE_SHARE_READ);
    if (h == INVALID_HANDLE_VALUE)
        return nullptr;
    bool ok = eachPiece(h, maxBytes, [&](std::string_view data) {
        piece(data);
        return true;
    });
    if (!ok) {
        CloseHandle(h);
        return nullptr;
    }
    return std::make_unique<Win32HeldFile>(h);
}

void Win32Files::removeDownloadMark(const std::string& path) {
    DeleteFileW((toWide(path) + kZoneStream).c_str());
}

} // namespace kes::host::win32
