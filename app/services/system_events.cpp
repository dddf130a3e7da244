#include "app/services/system_events.h"

#include <QMetaObject>
#include <QPointer>

namespace kes {

SystemEvents& SystemEvents::instance() {
    static SystemEvents* events = new SystemEvents; // lives with the process, as the channel does
    return *events;
}

void SystemEvents::bind(BinaryMessenger* messenger) {
    const std::string channel(vpn::kEventChannel);
    if (bound_)
        bound_->setHandler(channel, {});
    bound_ = messenger;
    if (!messenger)
        return;
    // The handler runs on the messenger's thread; the signal goes out on this object's.
    messenger->setHandler(channel, [this](const Bytes& message, ReplyFn reply) {
        if (const std::optional<vpn::SystemChange> change = vpn::decodeSystemChanged(message))
            QMetaObject::invokeMethod(
                this, [this, c = *change] { emit systemChanged(c); }, Qt::QueuedConnection);
        reply(encodeAnswer(Answer::success(Value(true))));
    });
}

} // namespace kes
