#include "tools/in_process_host/in_process_host.h"

#include "app/services/vpn_channel.h"
#include "channel/qt/qt_poster.h"

namespace kes {

InProcessHost::InProcessHost(QObject* replyContext, host::Platform& platform, host::HandlerWrap wrap)
    : messenger_(host::makeHostMessenger(qtPoster(replyContext), platform, std::move(wrap))) {
    bindLibraryVpnChannel(messenger_.get());
}

void InProcessHost::watchSystem() {
    if (!systemEvents_)
        systemEvents_ = std::make_unique<host::SystemEvents>(*messenger_);
}

InProcessHost::~InProcessHost() {
    systemEvents_.reset();
    bindLibraryVpnChannel(nullptr); // no call may reach a messenger that is gone
    messenger_.reset();
}

} // namespace kes
