#include "channel/qt/qt_poster.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <deque>
#include <memory>
#include <mutex>

namespace kes {

namespace {
// Work handed to the context's thread. The work itself passes through a queue of our own under a
// std::mutex, and Qt's event only says "there is some": so the hand-off is ordered by a lock that
// ThreadSanitizer sees (it cannot see into Qt's own event queue, which is not built for it).
struct Handoff {
    std::mutex mu;
    std::deque<std::function<void()>> work;
};

class Drain final : public QObject {
  public:
    Drain(std::shared_ptr<Handoff> handoff, QObject* context)
        : QObject(context), handoff_(std::move(handoff)) {}

    // Every event it gets (in practice only the ones posted below) runs the oldest piece of work
    // waiting, if any: the event itself is never looked at, as it crossed threads through Qt.
    bool event(QEvent* e) override {
        std::function<void()> next;
        {
            std::lock_guard lock(handoff_->mu);
            if (!handoff_->work.empty()) {
                next = std::move(handoff_->work.front());
                handoff_->work.pop_front();
            }
        }
        if (next)
            next();
        return QObject::event(e);
    }

  private:
    std::shared_ptr<Handoff> handoff_;
};
} // namespace

PosterFn qtPoster(QObject* context) {
    auto handoff = std::make_shared<Handoff>();
    QPointer<QObject> drain(new Drain(handoff, context));
    return [drain, handoff](std::function<void()> work) {
        {
            std::lock_guard lock(handoff->mu);
            handoff->work.push_back(std::move(work));
        }
        if (drain)
            QCoreApplication::postEvent(drain.data(), new QEvent(QEvent::User));
    };
}

} // namespace kes
