#include "app/services/method_channel.h"

#include "common/time_scale.h"

#include "app/services/wakeup.h"
#include "channel/vpn_contract.h"

#include <memory>

namespace kes {

namespace {
// Outlives a wait that timed out, so a late reply has somewhere harmless to land.
struct PendingReply {
    std::optional<Answer> answer;
    Wakeup arrived;
    void deliver(const Bytes& bytes) {
        auto decoded = decodeAnswer(bytes);
        answer = decoded ? std::move(*decoded) : Answer::error(std::string(vpn::code::kDecodeError), {});
        arrived.notify();
    }
};
} // namespace

QCoro::Task<std::optional<Answer>> MethodChannel::invoke(std::string method, Value args,
                                                         std::optional<std::chrono::milliseconds> limit) {
    auto pending = std::make_shared<PendingReply>();
    if (!messenger_)
        co_return Answer::notImplemented();
    messenger_->send(name_, encodeCall({std::move(method), std::move(args)}),
                     [pending](Bytes reply) { pending->deliver(reply); });
    // Without a limit the wait is unbounded; a day stands in for "forever" on the timer.
    const auto waitFor = limit ? time::scaled(*limit) : std::chrono::milliseconds(std::chrono::hours(24));
    while (!pending->answer) {
        if (!co_await pending->arrived.wait(waitFor) && limit)
            break;
    }
    std::optional<Answer> result = pending->answer;
    co_return result;
}

} // namespace kes
