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

    Repeater {
        model: shadow.level > 0 ? 4 : 0
        Rectangle {
            required property int index
            readonly property real spread: (index + 1) * shadow.level * 1.5
            x: -spread
            y: -spread + shadow.level * 2
            width: shadow.width + 2 * spread
            height: shadow.height + 2 * spread
            radius: shadow.radius + spread
            color: Qt.rgba(shadow.color.r, shadow.color.g, shadow.color.b, 0.022 * shadow.level / (index + 1))
        }
    }
}
