#pragma once
// The client's model of the connection, as the pages show it.
#include <QObject>

namespace kes {
namespace vpn_state_meta {
Q_NAMESPACE

enum class VpnState { disconnected, connecting, connected, disconnecting };
Q_ENUM_NS(VpnState)
} // namespace vpn_state_meta

using vpn_state_meta::VpnState;

} // namespace kes
