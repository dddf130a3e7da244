#include "app/services/vpn_channel.h"

namespace kes {

namespace {
MethodChannel& slot() {
    static MethodChannel channel(nullptr, kVpnChannelName);
    return channel;
}
} // namespace

void bindVpnChannel(BinaryMessenger* messenger) {
    slot() = MethodChannel(messenger, kVpnChannelName);
}

MethodChannel& vpnChannel() {
    return slot();
}

} // namespace kes
