#pragma once
// The configurations the host writes for the programs it starts ("kestrel.conf", "singbox.json",
// "singbox-proxy.json"). Each goes into the host's protected folder as a new file renamed into
// place, so no program of the user's can change it between the write and the program's read,
// and none can make the write land elsewhere (a link in its place is replaced, not followed).
#include "host/platform/platform.h"

#include <optional>
#include <string>
#include <string_view>

namespace kes::host {

enum class ReadBy {
    ElevatedProgram, // wireguard.exe's install, the elevated sing-box
    HostRights,      // the fallback proxy, a direct child of the host
};

// The written file's path; nullopt when it cannot be written. A host without administrator
// rights cannot use the protected folder: the fallback proxy's configuration then goes into the
// user's component folder, since that proxy runs with no more rights than the user's own
// programs; a configuration an elevated program would read is not written at all.
std::optional<std::string> writeConfiguration(Platform& p, std::string_view name, std::string_view text,
                                              ReadBy reader);

} // namespace kes::host
