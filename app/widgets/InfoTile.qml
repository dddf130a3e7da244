import QtQuick
import QtQuick.Layouts
import Kestrel

// A pressable row with a divider below: icon in a tinted box, title (and subtitle), and at
// the right the trailing control or a chevron.
Pressable {
    id: tile
    property string title
    property string subtitle
    property Component trailing: null
    property bool divider: true
    signal tapped()

    implicitHeight: subtitle ? 62 : 54
    text: title
    radius: Theme.buttonRadius
    onClicked: tile.tapped()

    Rectangle {
        anchors.fill: parent
        color: Theme.primary
        opacity: tile.pressed ? 0.05 : 0
    }
    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 4
        anchors.rightMargin: 4
        spacing: 12
        Rectangle {
            implicitWidth: 34
            implicitHeight: 34
            radius: Theme.buttonRadius
            color: Theme.tint
            Icon { anchors.centerIn: parent; glyph: tile.icon.name; size: 18; color: Theme.primary }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                Layout.fillWidth: true
                text: tile.title
                elide: Text.ElideRight
                color: Theme.ink
                font.pixelSize: Theme.emphasisSize
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                Layout.fillWidth: true
                visible: tile.subtitle !== ""
                text: tile.subtitle
                elide: Text.ElideRight
                color: Theme.secondaryText
                font.pixelSize: Theme.smallSize
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        Loader {
            sourceComponent: tile.trailing
            visible: tile.trailing !== null
        }
        Icon {
            visible: tile.trailing === null
            glyph: "chevron-right"
            size: 14
            color: Theme.faintText
        }
    }
    Rectangle {
        visible: tile.divider
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        height: 1
        color: Theme.divider
    }
}
