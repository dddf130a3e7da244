#include "host/core/component_directory.h"

namespace kes::host {

namespace {
constexpr std::string_view kFolderName = "Kestrel";
}

std::string joinPath(std::string_view directory, std::string_view name) {
    std::string path;
    path.reserve(directory.size() + 1 + name.size());
    path.append(directory).push_back(kPathSeparator);
    path.append(name);
    return path;
}

std::string exeDirectory(Platform& p) {
    std::string exe = p.paths.executablePath();
    auto cut = exe.find_last_of(kPathSeparator);
    if (exe.empty() || cut == std::string::npos)
        return ".";
    return exe.substr(0, cut);
}

std::string componentDirectory(Platform& p) {
    std::optional<std::string> base = p.paths.userDataBase();
    std::string dir = joinPath(base ? *base : exeDirectory(p), kFolderName);
    p.files.createDirectory(dir); // already there, or a missing parent: the path still stands
    return dir;
}

std::string componentFile(Platform& p, std::string_view name) {
    return joinPath(componentDirectory(p), name);
}

std::vector<std::string> componentCandidates(Platform& p, std::string_view name) {
    std::vector<std::string> found;
    for (std::string candidate : {componentFile(p, name), joinPath(exeDirectory(p), name)})
        if (p.files.isFile(candidate))
            found.push_back(std::move(candidate));
    return found;
}

bool canWriteIn(Platform& p, const std::string& directory) {
    return p.files.createDeleteOnClose(joinPath(directory, kWriteTestName));
}

std::optional<std::string> protectedDirectory(Platform& p) {
    std::string dir = p.paths.sharedDataDirectory();
    if (p.files.createPrivateDirectory(dir) == MakeDir::Failed || !canWriteIn(p, dir))
        return std::nullopt;
    return dir;
}

} // namespace kes::host
