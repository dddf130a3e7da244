import QtQml
import Kestrel

QtObject {
    property ShellState shell: ShellState {}
    property ToastQueue queue: shell.toasts
    property bool ok: queue !== null && queue.current === ""
}
