import QtQml
import Kestrel

QtObject {
    property ShellState shell: ShellState {}
    property LineFilter hongKong: LineFilter {
        sourceModel: shell.lines
        group: "香港"
    }
    property bool ok: hongKong.count === 0 && shell.visibleLines.count === 0
}
