#include "app/services/vpn_channel.h"

namespace kes {

VpnChannel::VpnChannel(BinaryMessenger* messenger) : channel_(messenger, std::string(vpn::kChannel)) {}

QCoro::Task<std::optional<Answer>> VpnChannel::invoke(vpn::Call call,
                                                      std::optional<std::chrono::milliseconds> limit) {
    MethodCall envelope = call.envelope();
    return channel_.invoke(std::move(envelope.method), std::move(envelope.args), limit);
}

namespace {
VpnChannel& slot() {
    static VpnChannel channel;
    return channel;
}
} // namespace

void bindLibraryVpnChannel(BinaryMessenger* messenger) {
    slot() = VpnChannel(messenger);
}

VpnChannel& vpnChannel() {
    return slot();
}

} // namespace kes
