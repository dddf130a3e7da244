import QtQuick
import QtQuick.Layouts
import Kestrel

// The narrow layout's bottom bar: five entries of equal width (no entry for the notices).
Rectangle {
    id: bar
    property ShellState shell
    property var entries: [] // {page, icon, label}
    implicitHeight: Theme.bottomBarHeight
    color: Theme.surface

    Rectangle {
        width: parent.width
        height: 1
        color: Theme.cardBorder
    }
    RowLayout {
        anchors.fill: parent
        anchors.topMargin: 1
        spacing: 0
        // The components below use the file's ids, which are in scope; Qt 6.4's qmllint cannot
        // see that (6.5's `pragma ComponentBehavior: Bound` would say it), hence its marks.
        Repeater {
            model: bar.entries
            Item {
                id: entry
                required property var modelData
                readonly property bool selected: bar.shell && bar.shell.tab === modelData.page // qmllint disable unqualified
                objectName: "bottom" + modelData.page
                Layout.fillWidth: true
                Layout.fillHeight: true
                Accessible.role: Accessible.Button
                Accessible.name: modelData.label
                Accessible.selected: selected
                Accessible.onPressAction: bar.shell.tab = modelData.page // qmllint disable unqualified
                Column {
                    anchors.centerIn: parent
                    spacing: 3
                    Icon {
                        anchors.horizontalCenter: parent.horizontalCenter
                        glyph: entry.modelData.icon
                        size: 20
                        color: entry.selected ? Theme.primary : Theme.secondaryText
                    }
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: entry.modelData.label
                        color: entry.selected ? Theme.primary : Theme.secondaryText
                        font.pixelSize: Theme.captionSize
                        font.weight: entry.selected ? Font.DemiBold : Font.Normal
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: bar.shell.tab = entry.modelData.page // qmllint disable unqualified
                }
            }
        }
    }
}
