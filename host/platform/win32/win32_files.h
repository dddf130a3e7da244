#pragma once
#include "host/platform/platform.h"

namespace kes::host::win32 {

class Win32Files final : public FileSystem {
  public:
    bool isFile(const std::string& path) override;
    MakeDir createDirectory(const std::string& path) override;
    MakeDir createPrivateDirectory(const std::string& path) override;
    bool createDeleteOnClose(const std::string& path) override;
    bool writeFile(const std::string& path, const std::string& data, FilePrivacy privacy) override;
    std::optional<std::string> readFile(const std::string& path, std::size_t maxBytes) override;
    bool removeFile(const std::string& path) override;
    std::optional<TimePoint> modifiedTime(const std::string& path) override;
    std::optional<std::vector<DirEntry>> list(const std::string& directory) override;
    bool readPieces(const std::string& path, std::size_t maxBytes,
                    const std::function<void(std::string_view)>& piece) override;
    bool copyToNewFile(const std::string& from, const std::string& to, std::size_t maxBytes,
                       const std::function<void(std::string_view)>& piece) override;
    bool replaceFile(const std::string& from, const std::string& to) override;
    std::unique_ptr<HeldFile> holdUnchanged(const std::string& path, std::size_t maxBytes,
                                            const std::function<void(std::string_view)>& piece) override;
    void removeDownloadMark(const std::string& path) override;
};

} // namespace kes::host::win32
