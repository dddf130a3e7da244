#include "host/core/verified_component.h"

#include "common/digest.h"
#include "host/core/component_directory.h"

#include <exception>

namespace kes::host {

namespace {
constexpr std::string_view kNewCopySuffix = ".new";

// The protected folder, made or taken over for SYSTEM and Administrators; nullopt when it
// cannot be ours.
std::optional<std::string> protectedFolder(Platform& p) {
    std::string dir = p.paths.sharedDataDirectory();
    if (p.files.createPrivateDirectory(dir) == MakeDir::Failed || !canWriteIn(p, dir))
        return std::nullopt;
    return dir;
}

// Copies `from` to `target` through a new file beside it, which takes `target`'s place only
// when the bytes copied are the expected build.
bool copyGenuine(Platform& p, const std::string& from, const std::string& target,
                 const std::string& expected) {
    const std::string fresh = target + std::string(kNewCopySuffix);
    p.files.removeFile(fresh); // left by a copy that was cut short
    bool genuine = false;
    try {
        platform::Sha256 digest;
        bool copied = p.files.copyToNewFile(from, fresh, kComponentMaxBytes,
                                            [&](std::string_view piece) { digest.update(piece); });
        genuine = copied && digest.final() == expected;
    } catch (const std::exception&) { // the system's crypto library refused: nothing is genuine
    }
    if (genuine && p.files.replaceFile(fresh, target))
        return true;
    p.files.removeFile(fresh);
    return false;
}
} // namespace

std::optional<std::string> fileDigest(Platform& p, const std::string& path) {
    try {
        platform::Sha256 digest;
        if (!p.files.readPieces(path, kComponentMaxBytes,
                                [&](std::string_view piece) { digest.update(piece); }))
            return std::nullopt;
        return digest.final();
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string verifiedComponent(Platform& p, std::string_view name,
                              const std::vector<std::string>& candidates) {
    const std::string expected = p.digests.expected(name);
    if (expected.empty())
        return {};
    std::optional<std::string> folder = protectedFolder(p);
    if (!folder) {
        // An elevated host whose protected folder is blocked (someone made a file or link of
        // that name) starts nothing: between a check in place and the start, the file could
        // be swapped.
        if (p.elevation.processElevated())
            return {};
        for (const std::string& candidate : candidates)
            if (fileDigest(p, candidate) == expected)
                return candidate;
        return {};
    }
    const std::string target = joinPath(*folder, name);
    // Checked before every start: the copy is only used while it is still the expected build.
    if (fileDigest(p, target) == expected)
        return target;
    for (const std::string& candidate : candidates)
        if (copyGenuine(p, candidate, target, expected))
            return target;
    return {};
}

} // namespace kes::host
