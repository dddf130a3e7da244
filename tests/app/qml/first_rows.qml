import QtQml
import Kestrel

QtObject {
    property ShellState shell: ShellState {}
    property FirstRows two: FirstRows {
        sourceModel: shell.visibleLines
        limit: 2
    }
    property bool ok: two.count === 0 && shell.homeLines.limit === 4
}
