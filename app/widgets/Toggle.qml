import QtQuick
import Kestrel

// An on/off switch: a pill, blue when on, with a white knob that slides to the side it stands for.
Rectangle {
    property bool on: false
    implicitWidth: 40
    implicitHeight: 24
    radius: height / 2
    color: on ? Theme.primary : Theme.barOff
    Behavior on color { ColorAnimation { duration: Theme.quick } }
    Rectangle {
        y: 3
        x: parent.on ? parent.width - width - 3 : 3
        width: 18
        height: 18
        radius: height / 2
        color: "white"
        Behavior on x { NumberAnimation { duration: Theme.quick } }
    }
}
