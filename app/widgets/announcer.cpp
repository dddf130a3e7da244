#include "app/widgets/announcer.h"

#include <QAccessible>

namespace kes {

namespace {
std::function<void(QQuickItem*)>& observer() {
    static std::function<void(QQuickItem*)> o;
    return o;
}
} // namespace

void Announcer::setObserver(std::function<void(QQuickItem*)> o) {
    observer() = std::move(o);
}

void Announcer::alert(QQuickItem* item) const {
    if (!item)
        return;
    QAccessibleEvent event(item, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
    if (observer())
        observer()(item);
}

void ConnectionAnnouncer::setPhase(Phase p) {
    if (p == phase_ && settled_)
        return;
    phase_ = p;
    emit phaseChanged();
    if (p != Phase::Connected && p != Phase::Disconnected)
        return; // on the way: the spinner and the status row say so
    const bool first = !settled_;
    if (settled_ == p)
        return;
    settled_ = p;
    if (first)
        return;
    text_ = connectionDisplay(p == Phase::Connected ? VpnState::connected : VpnState::disconnected, false)
                .statusText;
    emit announced();
    Announcer().alert(speaker_);
}

void ConnectionAnnouncer::setSpeaker(QQuickItem* item) {
    if (speaker_ == item)
        return;
    speaker_ = item;
    emit speakerChanged();
}

} // namespace kes
