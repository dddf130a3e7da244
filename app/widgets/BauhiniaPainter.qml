import QtQuick
import Kestrel

// The white flower of the Hong Kong badge: five petals round a small centre.
Item {
    id: flower
    readonly property real w: width
    readonly property real h: height
    // The components below use the file's ids, which are in scope; Qt 6.4's qmllint cannot
    // see that (6.5's `pragma ComponentBehavior: Bound` would say it), hence its marks.
    Repeater {
        model: 5
        Rectangle {
            required property int index
            readonly property real angle: 2 * Math.PI * index / 5 - Math.PI / 2
            readonly property real r: 0.115 * flower.w // qmllint disable unqualified
            x: flower.w / 2 + Math.cos(angle) * 0.17 * flower.w - r // qmllint disable unqualified
            y: flower.h / 2 + Math.sin(angle) * 0.17 * flower.w - r // qmllint disable unqualified
            width: 2 * r
            height: 2 * r
            radius: r
            color: Theme.textOnPrimary
            antialiasing: true
        }
    }
    Rectangle {
        readonly property real r: 0.075 * flower.w
        x: flower.w / 2 - r
        y: flower.h / 2 - r
        width: 2 * r
        height: 2 * r
        radius: r
        color: Theme.textOnPrimary
        antialiasing: true
    }
}
