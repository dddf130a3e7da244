#pragma once
// Milliseconds on a clock that only moves forward, counted from the first call in the process:
// rates and durations must not bend with the wall clock's jumps.
#include <QElapsedTimer>

namespace kes {

inline qint64 steadyMs() {
    static const QElapsedTimer origin = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return origin.elapsed();
}

} // namespace kes
