import QtQml
import Kestrel

ShellState {
    property bool ok: tab === 0 && !busy && autoMode
}
