import QtQml
import Kestrel

QtObject {
    property ShellState shell: ShellState {}
    property KernelProgress progress: shell.kernelProgress
    property bool ok: progress !== null && !progress.open && progress.title !== ""
}
