#pragma once
// The host's end of the channel: its handler bound to a messenger, and the messenger of a
// process that runs the host core. Calls run on the messenger's platform thread, one at a time;
// each is answered exactly once.
#include "channel/binary_messenger.h"
#include "channel/in_process_messenger.h"
#include "host/platform/platform.h"

#include <functional>
#include <memory>

namespace kes::host {

// Binds the host's handler to the channel of the contract on `messenger`.
void bindHostVpnChannel(BinaryMessenger& messenger, Platform& platform = systemPlatform());

// Wraps the host's handler before it is bound (a test holding calls back); empty: bound as is.
using HandlerWrap = std::function<HandlerFn(HandlerFn)>;

// The messenger a host process owns: its platform thread is set up and torn down by the
// platform (a COM apartment on Windows), `poster` carries each reply back to the caller's
// thread (the Qt thread), and the host's handler is bound. The library binds its own end to
// it in its entry point.
std::unique_ptr<InProcessMessenger> makeHostMessenger(PosterFn poster, Platform& platform = systemPlatform(),
                                                      HandlerWrap wrap = {});

} // namespace kes::host
