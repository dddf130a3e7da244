import QtQml
import Kestrel

QtObject {
    property ShellState shell: ShellState {}
    property LineGroups groups: shell.lineGroups
    property bool ok: groups !== null && groups.count === 0
}
