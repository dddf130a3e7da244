#pragma once
// Binds the host's handler to "kestrel/vpn" on a messenger. Calls run on the messenger's
// platform thread, one at a time; each is answered exactly once.
#include "channel/binary_messenger.h"
#include "host/platform/platform.h"

#include <string_view>

namespace kes {

inline constexpr std::string_view kVpnChannel = "kestrel/vpn";

// With the operating system's platform (the Linux stand-in on Linux).
void BindVpnChannel(BinaryMessenger& messenger);
void BindVpnChannel(BinaryMessenger& messenger, host::Platform& platform);

} // namespace kes
