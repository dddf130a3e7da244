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
            id: entries
            model: bar.entries
            Pressable {
                id: entry
                required property var modelData
                required property int index
                readonly property bool selected: bar.shell && bar.shell.tab === modelData.page // qmllint disable unqualified
                objectName: "bottom" + modelData.page
                Layout.fillWidth: true
                Layout.fillHeight: true
                text: modelData.label
                radius: Theme.buttonRadius
                Accessible.selected: selected
                onClicked: bar.shell.tab = modelData.page // qmllint disable unqualified
                Keys.onLeftPressed: if (index > 0) entries.itemAt(index - 1).forceActiveFocus(Qt.TabFocusReason) // qmllint disable unqualified
                Keys.onRightPressed: if (index < entries.count - 1) entries.itemAt(index + 1).forceActiveFocus(Qt.TabFocusReason) // qmllint disable unqualified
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
            }
        }
    }
}
