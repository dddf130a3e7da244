#pragma once
// Watching the system for what can leave a working tunnel carrying nothing: the machine waking
// from sleep, a network coming back or moving (an interface or route added or changed; a loss
// alone is not told). Win32 (power broadcasts, IP interface and route notifications) or the
// stand-in (rtnetlink link and route groups).
#include <functional>
#include <memory>

namespace kes::host {

enum class SystemEvent { Resumed, NetworkChanged };

// Watches while it lives; destroying it stops the watch and waits for its thread.
class SystemWatch {
  public:
    virtual ~SystemWatch() = default;
};

// `onEvent` runs on a thread of the watch (or of the system) for every event as it comes, so
// it must be quick and thread-safe; nothing is filtered or merged here. nullptr when the system
// cannot be watched.
std::unique_ptr<SystemWatch> watchSystem(std::function<void(SystemEvent)> onEvent);

} // namespace kes::host
