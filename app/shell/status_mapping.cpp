#include "app/shell/status_mapping.h"

namespace kes {

VpnState vpnStateFromStatus(const QString& status) {
    if (status == QLatin1String("connected"))
        return VpnState::connected;
    if (status == QLatin1String("connecting"))
        return VpnState::connecting;
    if (status == QLatin1String("disconnecting"))
        return VpnState::disconnecting;
    return VpnState::disconnected;
}

} // namespace kes
