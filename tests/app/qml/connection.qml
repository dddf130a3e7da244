import QtQml
import Kestrel

ShellState {
    property bool ok: phase === Connection.Disconnected && statusTone === Connection.Muted
                      && statusText === "未连接" && connectText === "点击连接" && !connectBusy
}
