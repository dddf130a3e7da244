#include "app/shell/toast_queue.h"

#include "app/services/log/diagnostic_notes.h"
#include "app/services/precise_timer.h"
#include "app/timing.h"

namespace kes {

ToastQueue::ToastQueue(QObject* parent) : QObject(parent) {
    makePrecise(timer_);
    connect(&timer_, &QTimer::timeout, this, [this] {
        showing_ = false;
        current_.clear();
        emit currentChanged();
        showNext();
    });
}

void ToastQueue::push(const QString& text) {
    diag::noteToast(text);
    waiting_.enqueue(text);
    emit queued(text);
    if (!showing_)
        showNext();
}

void ToastQueue::clear() {
    waiting_.clear();
    timer_.stop();
    showing_ = false;
    if (!current_.isEmpty()) {
        current_.clear();
        emit currentChanged();
    }
}

void ToastQueue::showNext() {
    if (waiting_.isEmpty())
        return;
    showing_ = true;
    current_ = waiting_.dequeue();
    emit currentChanged();
    emit shown(current_);
    timer_.start(time::scaled(timing::kToast));
}

} // namespace kes
