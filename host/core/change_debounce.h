#pragma once
// What of a burst of system events is told, and when: one change once the system has been quiet
// for a while, or at the latest a while after the first change not yet told. A wake from sleep
// outweighs a network change in the same burst. Pure: the caller brings the time.
#include "host/platform/system_watch.h"

#include <chrono>
#include <optional>

namespace kes::host {

class ChangeDebounce {
  public:
    using Clock = std::chrono::steady_clock;

    ChangeDebounce(std::chrono::milliseconds quiet, std::chrono::milliseconds longest)
        : quiet_(quiet), longest_(longest) {}

    void note(SystemEvent event, Clock::time_point now);
    // When the pending change is to be told; nullopt when nothing is pending.
    std::optional<Clock::time_point> due() const;
    // The pending change if it is due at `now` (it is then no longer pending); nullopt otherwise.
    std::optional<SystemEvent> take(Clock::time_point now);

  private:
    std::chrono::milliseconds quiet_;
    std::chrono::milliseconds longest_;
    std::optional<SystemEvent> pending_;
    Clock::time_point first_{};
    Clock::time_point last_{};
};

} // namespace kes::host
