import QtQml
import Kestrel

ShellState {
    tab: Page.Settings
    property bool ok: tab === Page.Settings && Page.Home === 0 && Page.Lines === 1
}
