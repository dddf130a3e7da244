import QtQuick
import Kestrel

// A small round selection mark: an empty grey ring, or filled blue with a white dot.
Rectangle {
    property bool selected: false
    width: 18
    height: 18
    implicitWidth: 18
    implicitHeight: 18
    radius: height / 2
    color: selected ? Theme.primary : "transparent"
    border.width: selected ? 0 : 1.5
    border.color: Theme.radioBorder
    Behavior on color { ColorAnimation { duration: Theme.quick } }
    Rectangle {
        anchors.centerIn: parent
        width: 7
        height: 7
        radius: height / 2
        color: Theme.textOnPrimary
        scale: parent.selected ? 1 : 0
        Behavior on scale { NumberAnimation { duration: Theme.quick } }
    }
}
