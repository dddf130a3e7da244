import QtQuick
import Kestrel

// The primary button: brand gradient, white semi-bold label, optional icon; while loading a
// spinner takes the icon's place, it fades to 0.55 and ignores taps (and reads disabled).
Pressable {
    id: button
    property string label
    property bool loading: false
    property int fontSize: 14

    implicitHeight: 46
    implicitWidth: row.implicitWidth + 32
    opacity: loading ? 0.55 : 1
    Behavior on opacity { NumberAnimation { duration: Theme.quick } }
    text: label
    enabled: !loading
    radius: 12

    SoftShadow {
        anchors.fill: parent
        level: 1
        radius: 12
        color: Theme.primary
    }
    GradientBox {
        anchors.fill: parent
        radius: 12
        startColor: Theme.brandStart
        endColor: Theme.brandEnd
    }
    Rectangle {
        anchors.fill: parent
        radius: 12
        color: "black"
        opacity: button.pressed ? 0.08 : 0
    }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 7
        Spinner {
            anchors.verticalCenter: parent.verticalCenter
            visible: button.loading
            color: "white"
            size: 16
        }
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: !button.loading && button.icon.name !== ""
            glyph: button.icon.name
            size: 17
            color: "white"
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.label
            color: "white"
            font.pixelSize: button.fontSize
            font.weight: Font.DemiBold
        }
    }
}
