import QtQml
import Kestrel

QtObject {
    property ShellState shell: ShellState {}
    property lineSummary current: shell.currentLine
    property bool ok: !current.present && current.name === "" && current.latency === undefined
                      && !shell.fastestLine.present
}
