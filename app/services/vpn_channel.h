#pragma once
// The library's end of the host's channel, shared by Vpn and Kernel. It sends only calls of the
// contract (channel/vpn_contract.h). The entry point (or kesctl, or a test) binds it to the
// host's messenger once, before any call.
#include "app/services/method_channel.h"
#include "channel/vpn_contract.h"

namespace kes {

class VpnChannel {
  public:
    explicit VpnChannel(BinaryMessenger* messenger = nullptr);

    // As MethodChannel::invoke.
    QCoro::Task<std::optional<Answer>> invoke(vpn::Call call,
                                              std::optional<std::chrono::milliseconds> limit = std::nullopt);

  private:
    MethodChannel channel_;
};

// Binds the library's end to `messenger`, and its ear for the host's events (SystemEvents);
// nullptr unbinds both (every call then reads as not implemented), which must happen before the
// messenger goes.
void bindLibraryVpnChannel(BinaryMessenger* messenger);
VpnChannel& vpnChannel();

} // namespace kes
