#pragma once
// The one "kestrel/vpn" channel of the library, shared by Vpn and Kernel. The entry point
// (or kesctl, or a test) binds it to the host's messenger once, before any call.
#include "app/services/method_channel.h"

namespace kes {

inline constexpr const char* kVpnChannelName = "kestrel/vpn";

void bindVpnChannel(BinaryMessenger* messenger);
MethodChannel& vpnChannel();

} // namespace kes
