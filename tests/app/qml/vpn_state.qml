import QtQml
import Kestrel

// The enumeration's keys are lower case, which QML cannot name; views read the connection
// through ShellState's display state, and the type itself must still be known.
QtObject {
    property ShellState shell: ShellState {}
    property bool ok: typeof VpnState === "object" && shell.vpnState === 0
}
