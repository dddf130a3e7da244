#pragma once
// One place that turns a product duration into the wait actually taken. Release builds always
// wait the full time; test builds may shrink every duration with KES_TIME_SCALE (e.g. 0.01).
#include <chrono>
#include <cstdlib>

namespace kes::time {

inline double scale() {
#ifdef KES_TEST_HOOKS
    static const double factor = [] {
        const char* text = std::getenv("KES_TIME_SCALE");
        if (!text || !*text)
            return 1.0;
        char* end = nullptr;
        double v = std::strtod(text, &end);
        return (end && *end == '\0' && v > 0.0 && v <= 1000.0) ? v : 1.0;
    }();
    return factor;
#else
    return 1.0;
#endif
}

// A scaled non-zero duration never becomes zero, so "wait a little" stays a wait.
inline std::chrono::milliseconds scaled(std::chrono::milliseconds d) {
    if (d.count() <= 0)
        return d;
    auto ms = static_cast<long long>(static_cast<double>(d.count()) * scale());
    return std::chrono::milliseconds(ms < 1 ? 1 : ms);
}

inline int scaledMs(std::chrono::milliseconds d) {
    return static_cast<int>(scaled(d).count());
}

} // namespace kes::time
