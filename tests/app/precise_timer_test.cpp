// Limits and pauses end no earlier than their length, whatever the phase of the clock at their
// start (Qt's coarse timers snap to a nearby boundary of the clock, which may be before it).
#include "app/services/precise_timer.h"
#include "app/services/wakeup.h"
#include "app/timing.h"

#include <QCoroTask>
#include <QTest>
#include <chrono>

using namespace std::chrono;
using namespace std::chrono_literals;

namespace {
using Clock = steady_clock;

// Starts at the given millisecond within a period of the clock; the phases tried step through
// the whole period, so some of them fall where a coarse timer would fire early.
constexpr int kPeriodMs = 25;
void startAtPhase(int phaseMs) {
    while (duration_cast<milliseconds>(Clock::now().time_since_epoch()).count() % kPeriodMs != phaseMs) {
    }
}

QCoro::Task<bool> waitOnce(kes::Wakeup& w, milliseconds limit) {
    co_return co_await w.wait(limit);
}
} // namespace

class PreciseTimerTest : public QObject {
    Q_OBJECT
  private slots:
    // The API's 12 s limit at the test scale: news at 97 % of it is in time; without
    // news by then, the wait lasts the whole limit.
    void limitEndsNoEarlierThanItsLength() {
        const milliseconds limit = kes::time::scaled(kes::timing::kApiRequest);
        for (int phase = 0; phase < kPeriodMs; phase += 3) {
            for (const auto& [fraction, inTime] : {std::pair{0.97, true}, std::pair{1.03, false}}) {
                startAtPhase(phase);
                const auto start = Clock::now();
                kes::Wakeup w;
                QTimer news;
                kes::makePrecise(news);
                QObject::connect(&news, &QTimer::timeout, &w, &kes::Wakeup::notify);
                news.start(duration_cast<milliseconds>(limit * fraction));
                const bool woke = QCoro::waitFor(waitOnce(w, limit));
                const QByteArray where = QByteArray::number(phase) + " ms, " + QByteArray::number(fraction);
                if (inTime)
                    QVERIFY2(woke, where.constData());
                else // given up on at the limit, not before (news just after it may still win on a busy loop)
                    QVERIFY2(Clock::now() - start >= limit, where.constData());
            }
        }
    }

    void pauseLastsAtLeastItsLength() {
        const milliseconds pause = kes::time::scaled(kes::timing::kApiRequest);
        for (int phase = 0; phase < kPeriodMs; phase += 3) {
            startAtPhase(phase);
            const auto start = Clock::now();
            QCoro::waitFor(kes::pauseFor(pause));
            QVERIFY2(Clock::now() - start >= pause, QByteArray::number(phase).constData());
        }
    }
};

QTEST_GUILESS_MAIN(PreciseTimerTest)
#include "precise_timer_test.moc"
