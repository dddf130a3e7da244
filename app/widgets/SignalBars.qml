import QtQuick
import Kestrel

// Three bottom-aligned bars of rising height; the first `lit` in the given colour.
Row {
    id: bars
    property int lit: 0
    property color litColor: Theme.success
    spacing: 2
    height: 14
    Repeater {
        model: 3
        Rectangle {
            required property int index
            anchors.bottom: parent.bottom
            width: 3.5
            height: bars.height * (index + 2) / 4
            radius: 1.5
            color: index < bars.lit ? bars.litColor : Theme.barOff
        }
    }
}
