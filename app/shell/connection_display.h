#pragma once
// What the connection looks like on the home page: the status row's text and its colour, and
// the connect button's text and spinner. Pure.
#include "app/services/vpn_state.h"

#include <QObject>
#include <QString>

namespace kes {
namespace connection_display_meta {
Q_NAMESPACE

// The connection as the views name it (VpnState's keys are lower case, which QML cannot name).
enum class Phase { Disconnected, Connecting, Connected, Disconnecting };
Q_ENUM_NS(Phase)

// The colour role of the status: grey, amber, green (the theme has the colours).
enum class Tone { Muted, Pending, Success };
Q_ENUM_NS(Tone)
} // namespace connection_display_meta

using connection_display_meta::Phase;
using connection_display_meta::Tone;

struct ConnectionDisplay {
    Phase phase = Phase::Disconnected;
    QString statusText; // "未连接", "正在连接…", "已连接", "正在断开…"
    Tone statusTone = Tone::Muted;
    QString connectText;      // under the power icon: "点击断开" when connected, else "点击连接"
    bool connectBusy = false; // the button spins instead: a transition, or a flow runs

    friend bool operator==(const ConnectionDisplay&, const ConnectionDisplay&) = default;
};

ConnectionDisplay connectionDisplay(VpnState state, bool busy);

} // namespace kes
