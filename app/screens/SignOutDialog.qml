import QtQuick
import QtQuick.Layouts
import Kestrel

// Asks before signing out: only "退出" answers yes; "取消", a tap outside or Escape change
// nothing.
DialogBox {
    id: dialog
    signal answered(bool yes)
    objectName: "signOutDialog"
    title: "退出登录"

    Text {
        objectName: "signOutQuestion"
        Layout.preferredWidth: 300
        text: "退出后需要重新输入邮箱密码登录，确定继续？"
        color: Theme.bodyGrey
        font.pixelSize: Theme.bodySize
        wrapMode: Text.Wrap
        lineHeight: 1.3
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    actions: [
        TextButton {
            objectName: "signOutCancel"
            label: "取消"
            tone: Theme.secondaryText
            onClicked: { dialog.close(); dialog.answered(false) }
        },
        TextButton {
            objectName: "signOutConfirm"
            label: "退出"
            tone: Theme.error
            strong: true
            onClicked: { dialog.close(); dialog.answered(true) }
        }
    ]
}
