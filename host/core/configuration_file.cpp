#include "host/core/configuration_file.h"

#include "host/core/component_directory.h"

namespace kes::host {

std::optional<std::string> writeConfiguration(Platform& p, std::string_view name, std::string_view text,
                                              ReadBy reader) {
    std::optional<std::string> dir = protectedDirectory(p);
    if (!dir && reader == ReadBy::HostRights && !p.elevation.processElevated())
        dir = componentDirectory(p);
    if (!dir)
        return std::nullopt;
    std::string path = joinPath(*dir, name);
    // Private: the configurations hold keys.
    if (!p.files.writeFile(path, std::string(text), FilePrivacy::Private))
        return std::nullopt;
    return path;
}

} // namespace kes::host
