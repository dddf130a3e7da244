#include "host/core/vpn_channel.h"

#include "channel/envelope.h"
#include "host/core/vpn_errors.h"
#include "host/core/vpn_handler.h"

namespace kes {

void BindVpnChannel(BinaryMessenger& messenger) {
    BindVpnChannel(messenger, host::systemPlatform());
}

void BindVpnChannel(BinaryMessenger& messenger, host::Platform& platform) {
    messenger.setHandler(std::string(kVpnChannel), [&platform](const Bytes& message, ReplyFn reply) {
        std::optional<MethodCall> call = decodeCall(message);
        Answer answer = call ? host::HandleVpnCall(platform, *call)
                             : host::errorAnswer(host::code::kBadCall, host::text::kBadCall);
        reply(encodeAnswer(answer));
    });
}

} // namespace kes
