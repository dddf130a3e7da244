#include "host/core/change_debounce.h"

#include <algorithm>
#include <utility>

namespace kes::host {

void ChangeDebounce::note(SystemEvent event, Clock::time_point now) {
    if (!pending_) {
        pending_ = event;
        first_ = now;
    } else if (event == SystemEvent::Resumed) {
        pending_ = event;
    }
    last_ = now;
}

std::optional<ChangeDebounce::Clock::time_point> ChangeDebounce::due() const {
    if (!pending_)
        return std::nullopt;
    return std::min(last_ + quiet_, first_ + longest_);
}

std::optional<SystemEvent> ChangeDebounce::take(Clock::time_point now) {
    const std::optional<Clock::time_point> when = due();
    if (!when || now < *when)
        return std::nullopt;
    return std::exchange(pending_, std::nullopt);
}

} // namespace kes::host
