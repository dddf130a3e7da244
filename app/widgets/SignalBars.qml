import QtQuick
import Kestrel

// Three bottom-aligned bars of rising height; the first `lit` in the given colour.
Row {
    id: bars
    property int lit: 0
    property color litColor: Theme.success
    spacing: 2
    height: 14
    // The components below use the file's ids, which are in scope; Qt 6.4's qmllint cannot
    // see that (6.5's `pragma ComponentBehavior: Bound` would say it), hence its marks.
    Repeater {
        model: 3
        Rectangle {
            required property int index
            anchors.bottom: parent.bottom
            width: 3.5
            height: bars.height * (index + 2) / 4 // qmllint disable unqualified
            radius: Theme.signalBarRadius
            color: index < bars.lit ? bars.litColor : Theme.barOff // qmllint disable unqualified
        }
    }
}
