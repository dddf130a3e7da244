import QtQuick

// The white flower of the Hong Kong badge: five petals round a small centre.
Item {
    id: flower
    readonly property real w: width
    readonly property real h: height
    Repeater {
        model: 5
        Rectangle {
            required property int index
            readonly property real angle: 2 * Math.PI * index / 5 - Math.PI / 2
            readonly property real r: 0.115 * flower.w
            x: flower.w / 2 + Math.cos(angle) * 0.17 * flower.w - r
            y: flower.h / 2 + Math.sin(angle) * 0.17 * flower.w - r
            width: 2 * r
            height: 2 * r
            radius: r
            color: "white"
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
        color: "white"
        antialiasing: true
    }
}
