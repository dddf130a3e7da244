import QtQuick
import Kestrel

// A soft, faint blue-grey shadow under a rounded card: a few widening rings of falling alpha.
// level 0: none, 1: the card shadow, 2: the deeper one of the large cards.
Item {
    id: shadow
    property int level: 1
    property real radius: Theme.cardRadius
    property color color: Theme.shadow
    visible: level > 0

    // The components below use the file's ids, which are in scope; Qt 6.4's qmllint cannot
    // see that (6.5's `pragma ComponentBehavior: Bound` would say it), hence its marks.
    Repeater {
        model: shadow.level > 0 ? 4 : 0
        Rectangle {
            required property int index
            readonly property real spread: (index + 1) * shadow.level * 1.5 // qmllint disable unqualified
            x: -spread
            y: -spread + shadow.level * 2 // qmllint disable unqualified
            width: shadow.width + 2 * spread // qmllint disable unqualified
            height: shadow.height + 2 * spread // qmllint disable unqualified
            radius: shadow.radius + spread // qmllint disable unqualified
            color: Theme.alpha(shadow.color, 0.022 * shadow.level / (index + 1)) // qmllint disable unqualified
        }
    }
}
