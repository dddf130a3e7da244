#pragma once
// The library's side of a named method channel: encodes calls, awaits answers on the UI
// thread, and applies an optional time limit (the late answer is then dropped).
#include "channel/binary_messenger.h"
#include "channel/envelope.h"

#include <QCoroTask>
#include <chrono>
#include <optional>
#include <string>

namespace kes {

class MethodChannel {
  public:
    MethodChannel(BinaryMessenger* messenger, std::string name)
        : messenger_(messenger), name_(std::move(name)) {}

    // nullopt when the time limit passed; a reply that cannot be decoded reads as an error
    // answer with code vpn::code::kDecodeError.
    QCoro::Task<std::optional<Answer>> invoke(std::string method, Value args = {},
                                              std::optional<std::chrono::milliseconds> limit = std::nullopt);

    const std::string& name() const { return name_; }

  private:
    BinaryMessenger* messenger_;
    std::string name_;
};

} // namespace kes
