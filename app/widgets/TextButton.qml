import QtQuick
import Kestrel

// A flat button that is only its label in the brand blue (a dialog's actions, "取消"); a faint
// tint under it while pressed or hovered.
Pressable {
    id: button
    property string label
    property color tone: Theme.primary
    property bool strong: false
    property int fontSize: Theme.bodySize

    implicitWidth: caption.implicitWidth + 24
    implicitHeight: 34
    text: label
    radius: Theme.controlRadius
    color: button.pressed ? Theme.alpha(tone, 0.12)
         : button.hovered ? Theme.alpha(tone, 0.06) : "transparent"

    Text {
        id: caption
        anchors.centerIn: parent
        text: button.label
        color: button.tone
        font.pixelSize: button.fontSize
        font.weight: button.strong ? Font.DemiBold : Font.Medium
    }
}
