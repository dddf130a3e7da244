import QtQml
import Kestrel

QtObject {
    property ShellState shell: ShellState {}
    property userRecord user: shell.user
    property bool ok: !user.present && user.maskedEmail === "-" && user.cardPlanLine === "点击开通会员"
}
