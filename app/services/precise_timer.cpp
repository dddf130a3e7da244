#include "app/services/precise_timer.h"

#include <QCoroTimer>

namespace kes {

QCoro::Task<> pauseFor(std::chrono::milliseconds d) {
    using clock = std::chrono::steady_clock;
    const clock::time_point end = clock::now() + d;
    for (clock::time_point now = clock::now(); now < end; now = clock::now()) {
        QTimer timer;
        makePrecise(timer);
        timer.start(std::chrono::ceil<std::chrono::milliseconds>(end - now));
        co_await timer;
    }
}

} // namespace kes
