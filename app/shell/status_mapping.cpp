#include "app/shell/status_mapping.h"

#include "channel/vpn_contract.h"

namespace kes {

namespace {
bool is(const QString& status, std::string_view text) {
    return status == QLatin1String(text.data(), static_cast<qsizetype>(text.size()));
}
} // namespace

VpnState vpnStateFromStatus(const QString& status) {
    if (is(status, vpn::status::kConnected))
        return VpnState::connected;
    if (is(status, vpn::status::kConnecting))
        return VpnState::connecting;
    if (is(status, vpn::status::kDisconnecting))
        return VpnState::disconnecting;
    return VpnState::disconnected;
}

bool statusSaysConnected(const QString& status) {
    return vpnStateFromStatus(status) == VpnState::connected;
}

} // namespace kes
