#include "host/core/zone_marks.h"

#include "host/core/component_directory.h"

namespace kes::host {

namespace {
// Deep enough for the engine's asset tree; a loop of links is never followed anyway.
constexpr int kMaxDepth = 32;

void walk(Platform& p, const std::string& directory, int depth) {
    if (depth > kMaxDepth)
        return;
    auto entries = p.files.list(directory);
    if (!entries)
        return;
    for (const DirEntry& e : *entries) {
        std::string path = joinPath(directory, e.name);
        if (e.link)
            continue;
        if (e.directory)
            walk(p, path, depth + 1);
        else
            p.files.removeDownloadMark(path);
    }
}
} // namespace

void stripZoneMarks(Platform& p) {
    std::string exe = p.paths.executablePath();
    if (!exe.empty())
        p.files.removeDownloadMark(exe);
    walk(p, joinPath(exeDirectory(p), "data"), 0);
}

} // namespace kes::host
