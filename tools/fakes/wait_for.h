#pragma once
// Polls `done` every 2 ms until it holds (true) or `limit` has passed (false). The fakes wait
// on other processes' files and interfaces this way; the limits are safety bounds.
#include <chrono>
#include <thread>

namespace kes::fakes {

template <typename F> bool waitFor(std::chrono::milliseconds limit, F done) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace kes::fakes
