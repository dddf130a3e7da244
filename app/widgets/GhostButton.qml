import QtQuick
import Kestrel

// An outlined button in one colour: faint fill, thin border, icon and semi-bold label (the
// settings page's "退出登录" in the error red).
Rectangle {
    id: button
    property string label
    property string icon
    property color tone: Theme.error
    signal clicked()

    implicitHeight: 44
    implicitWidth: row.implicitWidth + 32
    radius: Theme.fieldRadius
    // Opaque, so that the page behind does not muddy the tint.
    color: Theme.tintOf(tone, area.pressed ? 0.12 : 0.06)
    border.color: Theme.alpha(tone, 0.35)
    border.width: 1

    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: button.clicked()

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 7
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: button.icon !== ""
            glyph: button.icon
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
    MouseArea {
        id: area
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
