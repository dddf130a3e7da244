#pragma once
// Windows file times (100 ns steps since 1601) as the platform's time points.
#include "host/platform/platform.h"

#include <windows.h>

namespace kes::host::win32 {

inline TimePoint fromFileTime(const FILETIME& t) {
    const std::uint64_t ticks = (std::uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    // 1601-01-01 to 1970-01-01, in 100 ns steps.
    constexpr std::uint64_t kUnixEpoch = 116444736000000000ull;
    const auto sinceUnix = std::chrono::duration<std::int64_t, std::ratio<1, 10000000>>(
        static_cast<std::int64_t>(ticks) - static_cast<std::int64_t>(kUnixEpoch));
    return TimePoint(std::chrono::duration_cast<TimePoint::duration>(sinceUnix));
}

} // namespace kes::host::win32
