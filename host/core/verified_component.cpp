#include "host/core/verified_component.h"

#include "common/digest.h"
#include "host/core/component_directory.h"

#include <exception>

namespace kes::host {

namespace {
constexpr std::string_view kNewCopySuffix = ".new";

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

// `path` held unchanged, when what it holds is the expected build; nullptr otherwise.
std::unique_ptr<HeldFile> holdGenuine(Platform& p, const std::string& path, const std::string& expected) {
    try {
        platform::Sha256 digest;
        std::unique_ptr<HeldFile> hold = p.files.holdUnchanged(
            path, kComponentMaxBytes, [&](std::string_view piece) { digest.update(piece); });
        if (hold && digest.final() == expected)
            return hold;
    } catch (const std::exception&) {
    }
    return nullptr;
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

VerifiedProgram verifiedComponent(Platform& p, std::string_view name,
                                  const std::vector<std::string>& candidates) {
    const std::string expected = p.digests.expected(name);
    if (expected.empty())
        return {};
    std::optional<std::string> folder = protectedDirectory(p);
    if (!folder) {
        // An elevated host whose protected folder is blocked (someone made a file or link of
        // that name) starts nothing. One without rights starts the user's file only while it
        // holds it, so that what runs is what it checked.
        if (p.elevation.processElevated())
            return {};
        for (const std::string& candidate : candidates)
            if (std::unique_ptr<HeldFile> hold = holdGenuine(p, candidate, expected))
                return {candidate, std::move(hold)};
        return {};
    }
    const std::string target = joinPath(*folder, name);
    // Checked before every start: the copy is only used while it is still the expected build.
    if (fileDigest(p, target) == expected)
        return {target, nullptr};
    for (const std::string& candidate : candidates)
        if (copyGenuine(p, candidate, target, expected))
            return {target, nullptr};
    return {};
}

VerifiedProgram findComponent(Platform& p, std::string_view name) {
    return verifiedComponent(p, name, componentCandidates(p, name));
}

VerifiedProgram findWireGuard(Platform& p) {
    return findComponent(p, kWireGuardExe);
}
VerifiedProgram findSingbox(Platform& p) {
    return findComponent(p, kSingboxExe);
}

std::vector<std::string> componentStartPaths(Platform& p, std::string_view name) {
    std::vector<std::string> paths{joinPath(p.paths.sharedDataDirectory(), name)};
    if (!p.elevation.processElevated()) {
        paths.push_back(componentFile(p, name));
        paths.push_back(joinPath(exeDirectory(p), name));
    }
    return paths;
}

} // namespace kes::host
