import QtQuick
import Kestrel

// The home page's round connect button: a glow and a ring in the accent around the core disc
// (green gradient when connected, brand gradient otherwise), a white spinner while a change
// runs, else the power icon over its text. Grows a little under the pointer.
Pressable {
    id: button
    property bool connected: false
    property bool spinning: false

    readonly property color accent: connected ? Theme.success : Theme.primary
    implicitWidth: 176
    implicitHeight: 176
    scale: hovered ? 1.03 : 1
    Behavior on scale { NumberAnimation { duration: Theme.quick } }
    radius: width / 2

    Rectangle { // glow
        anchors.fill: parent
        radius: width / 2
        color: Theme.alpha(button.accent, 0.08)
        Behavior on color { ColorAnimation { duration: Theme.coreChange } }
    }
    Rectangle { // ring
        anchors.centerIn: parent
        width: parent.width - 24
        height: width
        radius: width / 2
        color: "transparent"
        border.width: 2
        border.color: Theme.alpha(button.accent, 0.25)
        Behavior on border.color { ColorAnimation { duration: Theme.coreChange } }
    }
    Item { // core
        id: core
        anchors.centerIn: parent
        width: parent.width - 48
        height: width
        SoftShadow {
            anchors.fill: parent
            level: 2
            radius: width / 2
            color: button.accent
        }
        GradientBox {
            anchors.fill: parent
            radius: width / 2
            startColor: Theme.brandStart
            endColor: Theme.brandEnd
        }
        GradientBox {
            anchors.fill: parent
            radius: width / 2
            startColor: Theme.connectedStart
            endColor: Theme.connectedEnd
            opacity: button.connected ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: Theme.coreChange } }
        }
        Spinner {
            anchors.centerIn: parent
            visible: button.spinning
            size: 40
            color: Theme.textOnPrimary
        }
        Column {
            anchors.centerIn: parent
            visible: !button.spinning
            spacing: 6
            Icon {
                anchors.horizontalCenter: parent.horizontalCenter
                glyph: "power"
                size: 40
                color: Theme.textOnPrimary
            }
            Text {
                objectName: "connectButtonText"
                anchors.horizontalCenter: parent.horizontalCenter
                text: button.text
                color: Theme.textOnPrimary
                font.pixelSize: Theme.bodySize
                font.weight: Font.DemiBold
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
