#pragma once
#include "host/platform/platform.h"

#include <string>

namespace kes::host::win32 {

// The named pipe a WireGuard tunnel service keeps for its configuration, in the namespace only
// SYSTEM and the Administrators may create names in (so no other program can pose as it).
inline std::wstring tunnelPipeName(const std::wstring& tunnel) {
    return L"\\\\.\\pipe\\ProtectedPrefix\\Administrators\\WireGuard\\" + tunnel;
}

// One request and its whole reply through that pipe, overlapped, so the time limit holds
// however the service behaves.
class Win32TunnelControl final : public TunnelControl {
  public:
    std::optional<std::string> exchange(const std::string& tunnelName, std::string_view request,
                                        milliseconds limit) override;
    // The counts of the network adapter the tunnel service named after the tunnel.
    std::optional<InterfaceBytes> interfaceBytes(const std::string& tunnelName) override;
};

} // namespace kes::host::win32
