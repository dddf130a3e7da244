import QtQuick
import Kestrel

// The product's mark: a rounded square in the brand gradient with a white rocket.
GradientBox {
    property int size: 52
    width: size
    height: size
    implicitWidth: size
    implicitHeight: size
    radius: size * 0.28
    startColor: Theme.brandStart
    endColor: Theme.brandEnd
    Icon {
        anchors.centerIn: parent
        glyph: "rocket"
        size: parent.size * 0.56
        color: Theme.textOnPrimary
    }
}
