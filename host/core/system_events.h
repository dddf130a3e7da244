#pragma once
// The host's unprompted events: what the system watch sees, debounced, goes to the library as a
// "systemChanged" event on the contract's event channel (channel/vpn_contract.h).
#include "channel/binary_messenger.h"
#include "host/core/change_debounce.h"
#include "host/platform/system_watch.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace kes::host {

// How the events are watched: the system's own watch, or a test's.
using WatchFactory = std::function<std::unique_ptr<SystemWatch>(std::function<void(SystemEvent)>)>;

class SystemEvents {
  public:
    struct Spells {
        std::chrono::milliseconds quiet;
        std::chrono::milliseconds longest;
    };
    // The product's spells, through the project's time scale.
    static Spells defaultSpells();

    // Starts watching at once; `messenger` must outlive this object.
    explicit SystemEvents(BinaryMessenger& messenger, WatchFactory watch = &watchSystem,
                          Spells spells = defaultSpells());
    // Stops the watch first, then the thread that tells; a change not yet told is dropped.
    ~SystemEvents();
    SystemEvents(const SystemEvents&) = delete;
    SystemEvents& operator=(const SystemEvents&) = delete;

    // Whether the system is watched (false when it offered no watch).
    bool watching() const { return watch_ != nullptr; }

  private:
    void noted(SystemEvent event);
    void run();

    BinaryMessenger& messenger_;
    std::mutex mu_;
    std::condition_variable cv_;
    bool stopping_ = false;
    ChangeDebounce debounce_;
    std::thread thread_;
    std::unique_ptr<SystemWatch> watch_;
};

} // namespace kes::host
