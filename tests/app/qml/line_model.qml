import QtQml
import Kestrel

QtObject {
    property ShellState shell: ShellState {}
    property LineModel lines: shell.lines
    property bool ok: lines !== null && lines.count === 0
}
