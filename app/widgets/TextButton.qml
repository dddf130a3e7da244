import QtQuick
import Kestrel

// A flat button that is only its label in the brand blue (a dialog's actions, "取消"); a faint
// tint under it while pressed or hovered.
Rectangle {
    id: button
    property string label
    property color tone: Theme.primary
    property bool strong: false
    property int fontSize: Theme.bodySize
    signal clicked()

    implicitWidth: caption.implicitWidth + 24
    implicitHeight: 34
    radius: Theme.controlRadius
    color: area.pressed ? Theme.alpha(tone, 0.12)
         : area.containsMouse ? Theme.alpha(tone, 0.06) : "transparent"

    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: button.clicked()

    Text {
        id: caption
        anchors.centerIn: parent
        text: button.label
        color: button.tone
        font.pixelSize: button.fontSize
        font.weight: button.strong ? Font.DemiBold : Font.Medium
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
