import QtQuick
import Kestrel

// The primary button: brand gradient, white semi-bold label, optional icon; while loading a
// spinner takes the icon's place, it fades to 0.55 and ignores taps (and reads disabled).
Pressable {
    id: button
    property string label
    property bool loading: false
    property int fontSize: Theme.emphasisSize

    implicitHeight: 46
    implicitWidth: row.implicitWidth + 32
    opacity: loading ? 0.55 : 1
    Behavior on opacity { NumberAnimation { duration: Theme.quick } }
    text: label
    enabled: !loading
    radius: Theme.fieldRadius

    SoftShadow {
        anchors.fill: parent
        level: 1
        radius: Theme.fieldRadius
        color: Theme.primary
    }
    GradientBox {
        anchors.fill: parent
        radius: Theme.fieldRadius
        startColor: Theme.brandStart
        endColor: Theme.brandEnd
    }
    Rectangle {
        anchors.fill: parent
        radius: Theme.fieldRadius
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
            color: Theme.textOnPrimary
            size: 16
        }
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: !button.loading && button.icon.name !== ""
            glyph: button.icon.name
            size: 17
            color: Theme.textOnPrimary
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.label
            color: Theme.textOnPrimary
            font.pixelSize: button.fontSize
            font.weight: Font.DemiBold
        }
    }
}
