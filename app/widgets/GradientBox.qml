import QtQuick
import QtQuick.Shapes

// A rounded rectangle filled with a two-colour gradient, top-left to bottom-right (or left to
// right when `horizontal`).
Shape {
    id: box
    property color startColor
    property color endColor
    property real radius: 0
    property bool horizontal: false
    readonly property real r: Math.min(radius, width / 2, height / 2)

    ShapePath {
        strokeWidth: -1
        fillGradient: LinearGradient {
            x1: 0; y1: 0
            x2: box.width; y2: box.horizontal ? 0 : box.height
            GradientStop { position: 0; color: box.startColor }
            GradientStop { position: 1; color: box.endColor }
        }
        startX: box.r; startY: 0
        PathLine { x: box.width - box.r; y: 0 }
        PathArc { x: box.width; y: box.r; radiusX: box.r; radiusY: box.r }
        PathLine { x: box.width; y: box.height - box.r }
        PathArc { x: box.width - box.r; y: box.height; radiusX: box.r; radiusY: box.r }
        PathLine { x: box.r; y: box.height }
        PathArc { x: 0; y: box.height - box.r; radiusX: box.r; radiusY: box.r }
        PathLine { x: 0; y: box.r }
        PathArc { x: box.r; y: 0; radiusX: box.r; radiusY: box.r }
    }
}
