#pragma once
#include "host/platform/platform.h"

namespace kes::host::standin {

// The socket that the tunnel's program named in its service record, reached through that
// program's own view of the file system (/proc/<pid>/root): a real tunnel's wireguard-go keeps
// it in a mount namespace of its own, the fake tunnel service in the shared one. A real tunnel's
// interface counts its packets too; the fake tunnel has no interface.
class PosixTunnelControl final : public TunnelControl {
  public:
    std::optional<std::string> exchange(const std::string& tunnelName, std::string_view request,
                                        milliseconds limit) override;
    // From /proc/net/dev, which shows this process's network namespace.
    std::optional<InterfaceBytes> interfaceBytes(const std::string& tunnelName) override;
};

} // namespace kes::host::standin
