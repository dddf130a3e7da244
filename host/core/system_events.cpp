#include "host/core/system_events.h"

#include "channel/vpn_contract.h"
#include "host/core/host_timing.h"

namespace kes::host {

namespace {
vpn::SystemChange onTheWire(SystemEvent e) {
    return e == SystemEvent::Resumed ? vpn::SystemChange::Resumed : vpn::SystemChange::NetworkChanged;
}
} // namespace

SystemEvents::Spells SystemEvents::defaultSpells() {
    return {time::scaled(timing::kSystemChangeQuiet), time::scaled(timing::kSystemChangeLongest)};
}

SystemEvents::SystemEvents(BinaryMessenger& messenger, WatchFactory watch, Spells spells)
    : messenger_(messenger), debounce_(spells.quiet, spells.longest), thread_([this] { run(); }) {
    watch_ = watch([this](SystemEvent e) { noted(e); });
}

SystemEvents::~SystemEvents() {
    watch_.reset(); // no event comes in after this
    {
        std::lock_guard lock(mu_);
        stopping_ = true;
    }
    cv_.notify_all();
    thread_.join();
}

void SystemEvents::noted(SystemEvent event) {
    {
        std::lock_guard lock(mu_);
        debounce_.note(event, ChangeDebounce::Clock::now());
    }
    cv_.notify_all();
}

void SystemEvents::run() {
    std::unique_lock lock(mu_);
    while (!stopping_) {
        const std::optional<ChangeDebounce::Clock::time_point> due = debounce_.due();
        if (!due) {
            cv_.wait(lock);
            continue;
        }
        cv_.wait_until(lock, *due);
        if (stopping_)
            break;
        if (const std::optional<SystemEvent> e = debounce_.take(ChangeDebounce::Clock::now())) {
            lock.unlock();
            // Nobody waits for the answer: the library acts on the event in its own time.
            messenger_.send(std::string(vpn::kEventChannel), vpn::encodeSystemChanged(onTheWire(*e)),
                            nullptr);
            lock.lock();
        }
    }
}

} // namespace kes::host
