#pragma once
// Bytes in, bytes out, per named channel. The host owns the messenger; the library only sends.
#include "channel/codec.h"

#include <functional>
#include <string>

namespace kes {

using ReplyFn = std::function<void(Bytes reply)>;
// A handler must answer through `reply` exactly once; the messenger answers not-implemented
// for a handler that returns without answering.
using HandlerFn = std::function<void(const Bytes& message, ReplyFn reply)>;

class BinaryMessenger {
  public:
    virtual ~BinaryMessenger() = default;
    // `onReply` runs on the sender's thread (as arranged by the messenger's poster).
    virtual void send(const std::string& channel, Bytes message, ReplyFn onReply) = 0;
    // An empty handler removes the binding.
    virtual void setHandler(const std::string& channel, HandlerFn handler) = 0;
};

} // namespace kes
