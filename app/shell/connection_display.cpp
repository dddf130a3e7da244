#include "app/shell/connection_display.h"

namespace kes {

ConnectionDisplay connectionDisplay(VpnState state, bool busy) {
    ConnectionDisplay d;
    switch (state) {
    case VpnState::disconnected:
        d = {Phase::Disconnected, QStringLiteral("未连接"), Tone::Muted, {}, false};
        break;
    case VpnState::connecting:
        d = {Phase::Connecting, QStringLiteral("正在连接…"), Tone::Pending, {}, true};
        break;
    case VpnState::connected:
        d = {Phase::Connected, QStringLiteral("已连接"), Tone::Success, {}, false};
        break;
    case VpnState::disconnecting:
        d = {Phase::Disconnecting, QStringLiteral("正在断开…"), Tone::Pending, {}, true};
        break;
    }
    d.connectText = d.phase == Phase::Connected ? QStringLiteral("点击断开") : QStringLiteral("点击连接");
    d.connectBusy = d.connectBusy || busy;
    return d;
}

} // namespace kes
