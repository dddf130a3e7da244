#pragma once
// Limits and periods that are never cut short. Qt's timers are coarse unless told otherwise and
// may fire up to 5 % early, so a 12 s limit could give up on a reply at 11.4 s. Every timer of
// the product that ends a wait or paces a tick is precise, and the waits check their deadline
// before they give up.
#include <QCoroTask>
#include <QTimer>
#include <chrono>

namespace kes {

// Sets `timer` up as a precise timer, single-shot unless it paces a tick.
inline void makePrecise(QTimer& timer, bool singleShot = true) {
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(singleShot);
}

// Waits at least `d` (already scaled).
QCoro::Task<> pauseFor(std::chrono::milliseconds d);

} // namespace kes
