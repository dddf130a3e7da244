import QtQuick
import Kestrel

// The ring around the control that has the keyboard focus, just outside its edge. Shown only
// when the keyboard brought the focus (Tab, Shift+Tab, the arrows), never after a mouse press.
Rectangle {
    property Item control: parent
    property real controlRadius: 12
    readonly property real gap: 3
    anchors.fill: parent
    anchors.margins: -gap
    radius: controlRadius + gap
    color: "transparent"
    border.width: 2
    border.color: Theme.focusRing
    visible: control && control.visualFocus
    z: 100
    Rectangle { // the halo between the ring and the control
        anchors.fill: parent
        anchors.margins: 2
        radius: parent.radius - 2
        color: "transparent"
        border.width: 1
        border.color: Theme.surface
    }
}
