#include "host/core/host_channel.h"

#include "channel/envelope.h"
#include "channel/vpn_contract.h"
#include "host/core/host_log.h"
#include "host/core/vpn_errors.h"
#include "host/core/vpn_handler.h"

#include <array>
#include <chrono>
#include <mutex>

namespace kes::host {

namespace {
// What the log says of an answer: its kind and a truth value or short text, never a map.
std::string outcomeOf(const Answer& answer) {
    if (answer.isError())
        return "error " + answer.code;
    if (answer.isNotImplemented())
        return "not implemented";
    if (const bool* yes = answer.value.asBool())
        return *yes ? "true" : "false";
    if (const std::string* text = answer.value.asText())
        return *text;
    return "ok";
}

// A call that only asks is logged when its answer differs from the one logged last: the library
// polls some of them every few seconds, and a day of polling must not push the connects out.
bool sameAsLastTime(vpn::Method m, const std::string& outcome) {
    static std::mutex mutex;
    static std::array<std::string, vpn::kMethods.size()> last;
    std::lock_guard lock(mutex);
    std::string& seen = last[static_cast<std::size_t>(m)];
    if (seen == outcome)
        return true;
    seen = outcome;
    return false;
}

// Each call's method, outcome and duration; the arguments stay out (a configuration holds the
// tunnel's private key), and so does a name outside the contract, which is anyone's text.
void logCall(const std::optional<MethodCall>& call, const Answer& answer,
             std::chrono::steady_clock::duration took) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
    const std::optional<vpn::Method> method = call ? vpn::methodNamed(call->method) : std::nullopt;
    const std::string outcome = outcomeOf(answer);
    if (method && vpn::onlyAsks(*method) && sameAsLastTime(*method, outcome))
        return;
    std::string name = !call    ? "(undecodable call)"
                       : method ? call->method
                                : "(a method outside the contract)";
    logHost("host", name + " -> " + outcome + " in " + std::to_string(ms) + " ms");
}

HandlerFn vpnHandler(Platform& platform) {
    return [&platform](const Bytes& message, ReplyFn reply) {
        const auto start = std::chrono::steady_clock::now();
        std::optional<MethodCall> call = decodeCall(message);
        Answer answer =
            call ? HandleVpnCall(platform, *call) : errorAnswer(vpn::code::kBadCall, text::kBadCall);
        logCall(call, answer, std::chrono::steady_clock::now() - start);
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
