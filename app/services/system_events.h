#pragma once
// The library's end of the host's unprompted events (vpn::kEventChannel): the host says when the
// machine woke or its network changed, and this object tells the UI thread.
#include "channel/binary_messenger.h"
#include "channel/vpn_contract.h"

#include <QObject>

namespace kes {

class SystemEvents final : public QObject {
    Q_OBJECT
  public:
    // The one object, on the thread that first asks (the UI thread: the entry point binds it).
    static SystemEvents& instance();

    // Listens on `messenger`'s event channel; nullptr stops listening on the one bound before,
    // which must happen before that messenger goes.
    void bind(BinaryMessenger* messenger);

  signals:
    // On this object's thread, in the order the host sent them.
    void systemChanged(kes::vpn::SystemChange change);

  private:
    SystemEvents() = default;
    BinaryMessenger* bound_ = nullptr;
};

} // namespace kes
