#pragma once
// The library and the real host core in one process, wired as inside the host program: the
// host's messenger (host::makeHostMessenger: platform thread with its hooks, the host's handler
// bound) with replies posted back to the Qt thread of `replyContext`, and the library's end of
// the channel bound to it. kesctl, the tests and the benches use this instead of wiring by hand.
#include "channel/in_process_messenger.h"
#include "host/core/host_channel.h"
#include "host/core/system_events.h"

#include <QObject>
#include <memory>

namespace kes {

class InProcessHost {
  public:
    explicit InProcessHost(QObject* replyContext, host::Platform& platform = host::systemPlatform(),
                           host::HandlerWrap wrap = {});
    // Unbinds the library's end before the messenger goes; finishes the call in progress.
    ~InProcessHost();
    InProcessHost(const InProcessHost&) = delete;
    InProcessHost& operator=(const InProcessHost&) = delete;

    BinaryMessenger& messenger() { return *messenger_; }

    // From now on the system's wakes and network changes reach the library, as in the program
    // (a process that keeps a connection for a while, such as kesctl watch, asks for this).
    void watchSystem();

  private:
    std::unique_ptr<InProcessMessenger> messenger_;
    std::unique_ptr<host::SystemEvents> systemEvents_;
};

} // namespace kes
