#include "host/core/host_channel.h"

#include "channel/envelope.h"
#include "channel/vpn_contract.h"
#include "host/core/vpn_errors.h"
#include "host/core/vpn_handler.h"

namespace kes::host {

namespace {
HandlerFn vpnHandler(Platform& platform) {
    return [&platform](const Bytes& message, ReplyFn reply) {
        std::optional<MethodCall> call = decodeCall(message);
        Answer answer =
            call ? HandleVpnCall(platform, *call) : errorAnswer(vpn::code::kBadCall, text::kBadCall);
        reply(encodeAnswer(answer));
    };
}
} // namespace

void bindHostVpnChannel(BinaryMessenger& messenger, Platform& platform) {
    messenger.setHandler(std::string(vpn::kChannel), vpnHandler(platform));
}

std::unique_ptr<InProcessMessenger> makeHostMessenger(PosterFn poster, Platform& platform, HandlerWrap wrap) {
    auto messenger = std::make_unique<InProcessMessenger>(
        std::move(poster), InProcessMessenger::ThreadHooks{&enterPlatformThread, &leavePlatformThread});
    HandlerFn handler = vpnHandler(platform);
    messenger->setHandler(std::string(vpn::kChannel), wrap ? wrap(std::move(handler)) : std::move(handler));
    return messenger;
}

} // namespace kes::host
