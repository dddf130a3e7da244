import QtQuick
import Kestrel

// An outlined button in one colour: faint fill, thin border, icon and semi-bold label (the
// settings page's "退出登录" in the error red).
Pressable {
    id: button
    property string label
    property color tone: Theme.error

    implicitHeight: 44
    implicitWidth: row.implicitWidth + 32
    text: label
    radius: Theme.fieldRadius
    // Opaque, so that the page behind does not muddy the tint.
    color: Theme.tintOf(tone, button.pressed ? 0.12 : 0.06)
    border.color: Theme.alpha(tone, 0.35)
    border.width: 1

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 7
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: button.icon.name !== ""
            glyph: button.icon.name
            size: 17
            color: button.tone
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.label
            color: button.tone
            font.pixelSize: Theme.emphasisSize
            font.weight: Font.DemiBold
        }
    }
}
