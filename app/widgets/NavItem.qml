import QtQuick
import QtQuick.Layouts
import Kestrel

// One entry of the side bar: icon box, label, chevron; tinted and blue when selected.
Pressable {
    id: item
    property string label
    property bool selected: false
    signal tapped()

    implicitHeight: 42
    radius: Theme.buttonRadius
    color: selected ? Theme.tint : "transparent"
    readonly property color accent: selected ? Theme.primary : Theme.bodyGrey
    Behavior on color { ColorAnimation { duration: Theme.quick } }

    text: label
    Accessible.selected: selected
    onClicked: item.tapped()

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        spacing: 10
        Rectangle {
            implicitWidth: 28
            implicitHeight: 28
            radius: Theme.controlRadius
            color: item.selected ? Theme.surface : Theme.inputFill
            Behavior on color { ColorAnimation { duration: Theme.quick } }
            Icon {
                anchors.centerIn: parent
                glyph: item.icon.name
                size: 16
                color: item.accent
                Behavior on color { ColorAnimation { duration: Theme.quick } }
            }
        }
        Text {
            Layout.fillWidth: true
            text: item.label
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: Theme.emphasisSize
            font.weight: item.selected ? Font.DemiBold : Font.Normal
            color: item.selected ? Theme.primary : Theme.bodyGrey
            Behavior on color { ColorAnimation { duration: Theme.quick } }
        }
        Icon {
            glyph: "chevron-right"
            size: 14
            color: item.selected ? Theme.primary : Theme.faintText
            Behavior on color { ColorAnimation { duration: Theme.quick } }
        }
    }
}
