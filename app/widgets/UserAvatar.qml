import QtQuick
import Kestrel

// A round avatar: the brand gradient and a rocket for a member, grey and a person otherwise.
GradientBox {
    property int diameter: 40
    property bool member: false
    width: diameter
    height: diameter
    implicitWidth: diameter
    implicitHeight: diameter
    radius: diameter / 2
    startColor: member ? Theme.brandStart : Theme.avatarGreyStart
    endColor: member ? Theme.brandEnd : Theme.avatarGreyEnd
    Icon {
        anchors.centerIn: parent
        glyph: parent.member ? "rocket" : "person"
        size: parent.diameter * 0.5
        color: Theme.textOnPrimary
    }
}
