import QtQuick
import QtQuick.Layouts
import Kestrel

// One entry of the side bar: icon box, label, chevron; tinted and blue when selected.
Rectangle {
    id: item
    property string icon
    property string label
    property bool selected: false
    signal tapped()

    implicitHeight: 42
    radius: 10
    color: selected ? Theme.tint : "transparent"
    readonly property color accent: selected ? Theme.primary : Theme.bodyGrey
    Behavior on color { ColorAnimation { duration: Theme.quick } }

    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.selected: selected
    Accessible.onPressAction: item.tapped()

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        spacing: 10
        Rectangle {
            implicitWidth: 28
            implicitHeight: 28
            radius: 8
            color: item.selected ? Theme.surface : Theme.inputFill
            Behavior on color { ColorAnimation { duration: Theme.quick } }
            Icon {
                anchors.centerIn: parent
                glyph: item.icon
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
            font.pixelSize: 14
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
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: item.tapped()
    }
}
