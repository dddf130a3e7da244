import QtQuick
import Kestrel

// A white rounded card (or one filled with a gradient) with a thin border and a soft shadow.
// Pressable when `pressable`; the content goes inside the inset.
Pressable {
    id: card
    default property alias content: inner.data
    property real inset: 16
    property bool gradient: false
    property color gradientStart: Theme.brandStart
    property color gradientEnd: Theme.brandEnd
    property color fill: Theme.surface
    property color borderColor: Theme.cardBorder
    property real borderWidth: 1
    property int shadowLevel: 1
    property color shadowColor: Theme.shadow
    property bool pressable: false
    // Whether the drawn card snaps its left and right edges to whole pixels of its parent: a
    // card at a fractional place otherwise shows its border thicker on one side.
    property bool snapped: false
    readonly property real snapLeft: snapped ? Math.round(x) - x : 0
    readonly property real snapRight: snapped ? Math.round(x + width) - x - width : 0
    property string accessibleName
    signal tapped()
    radius: Theme.cardRadius
    focusPolicy: pressable ? Qt.StrongFocus : Qt.NoFocus
    hoverEnabled: pressable
    text: accessibleName
    onClicked: if (pressable) card.tapped()

    implicitWidth: inner.childrenRect.width + 2 * inset
    implicitHeight: inner.childrenRect.height + 2 * inset

    // A control always names itself a button to assistive technology once it is listening:
    // a card that cannot be pressed stays out of the tree (its texts stay in it).
    Accessible.ignored: !pressable
    Accessible.name: accessibleName

    Item {
        id: plate
        x: card.snapLeft
        width: card.width - card.snapLeft + card.snapRight
        height: card.height
    }
    SoftShadow {
        anchors.fill: plate
        level: card.shadowLevel
        radius: card.radius
        color: card.shadowColor
    }
    Rectangle {
        anchors.fill: plate
        radius: card.radius
        color: card.fill
        visible: !card.gradient
        border.color: card.borderColor
        border.width: card.borderWidth
    }
    GradientBox {
        anchors.fill: plate
        visible: card.gradient
        radius: card.radius
        startColor: card.gradientStart
        endColor: card.gradientEnd
    }
    Rectangle { // press feedback
        anchors.fill: plate
        radius: card.radius
        color: Theme.primary
        opacity: card.pressable && card.pressed ? 0.06 : 0
    }
    Item {
        id: inner
        anchors.fill: parent
        anchors.margins: card.inset
    }
}
