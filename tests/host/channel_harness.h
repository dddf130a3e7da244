#pragma once
// Calls the host's handler through the real codec and messenger and waits for the answer.
#include "channel/envelope.h"
#include "channel/vpn_contract.h"
#include "host/core/host_channel.h"

#include <chrono>
#include <future>
#include <stdexcept>
#include <string>

namespace kes::test {

class ChannelHarness {
  public:
    explicit ChannelHarness(host::Platform& platform)
        : messenger_(host::makeHostMessenger([](std::function<void()> w) { w(); }, platform)) {}

    Bytes sendRaw(Bytes message) {
        std::promise<Bytes> replied;
        auto future = replied.get_future();
        messenger_->send(std::string(vpn::kChannel), std::move(message),
                         [&replied](Bytes reply) { replied.set_value(std::move(reply)); });
        if (future.wait_for(std::chrono::seconds(60)) != std::future_status::ready)
            throw std::runtime_error("no answer from the handler");
        return future.get();
    }

    Answer call(const std::string& method, Value args = {}) {
        auto answer = decodeAnswer(sendRaw(encodeCall({method, std::move(args)})));
        if (!answer)
            throw std::runtime_error("undecodable answer");
        return *answer;
    }

  private:
    std::unique_ptr<InProcessMessenger> messenger_;
};

} // namespace kes::test
