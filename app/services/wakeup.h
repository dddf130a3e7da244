#pragma once
// A coroutine wait for "something happened" with a time limit, for sources that may signal many
// times or not at all. The resumption is always posted, never done inside the notifier's own
// call, so the waiter may delete the source freely; a notification while nobody waits is kept
// for the next wait. (QCoro's signal awaiter resumes from queued calls that can outlive it when a
// signal fires twice in a row, which a network reply's readyRead does.)
#include "app/services/precise_timer.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <coroutine>
#include <utility>

namespace kes {

class Wakeup : public QObject {
  public:
    Wakeup() {
        makePrecise(timer_);
        connect(&timer_, &QTimer::timeout, this, [this] {
            // never before the limit, however the timer was woken
            const auto now = std::chrono::steady_clock::now();
            if (now < deadline_)
                timer_.start(std::chrono::ceil<std::chrono::milliseconds>(deadline_ - now));
            else
                schedule();
        });
    }

    void notify() {
        pending_ = true;
        schedule();
    }

    // co_await wakeup.wait(limit): true after a notification, false when the limit passed first.
    auto wait(std::chrono::milliseconds limit) {
        struct Awaiter {
            Wakeup* w;
            std::chrono::milliseconds limit;
            bool await_ready() const noexcept { return w->pending_; }
            void await_suspend(std::coroutine_handle<> h) {
                w->handle_ = h;
                w->deadline_ = std::chrono::steady_clock::now() + limit;
                w->timer_.start(limit);
            }
            bool await_resume() noexcept { return std::exchange(w->pending_, false); }
        };
        return Awaiter{this, limit};
    }

  private:
    void schedule() {
        if (!handle_ || scheduled_)
            return;
        scheduled_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                scheduled_ = false;
                if (!handle_)
                    return;
                timer_.stop();
                std::exchange(handle_, {}).resume();
            },
            Qt::QueuedConnection);
    }

    QTimer timer_;
    std::chrono::steady_clock::time_point deadline_;
    std::coroutine_handle<> handle_;
    bool pending_ = false;
    bool scheduled_ = false;
};

} // namespace kes
