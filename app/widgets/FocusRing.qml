import QtQuick
import QtQuick.Templates as T
import Kestrel

// The ring around the control that has the keyboard focus, along the inside of its edge (a
// list that clips its rows would cut a ring drawn outside). Shown only when the keyboard
// brought the focus (Tab, Shift+Tab, the arrows), never after a mouse press.
Rectangle {
    property T.Control control: null
    property real controlRadius: Theme.fieldRadius
    anchors.fill: parent
    radius: controlRadius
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
