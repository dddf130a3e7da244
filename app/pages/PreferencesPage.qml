import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestrel

// How the program lives on the desktop: what closing the window does, starting at sign-in,
// connecting at start and the look. Every choice is stored at once.
Item {
    id: page
    objectName: "preferencesPage"

    Preferences {
        id: prefs
        objectName: "preferences"
    }

    // A row of a card: its text at the left and the mark at the right; the whole row presses.
    component ChoiceRow: Item {
        id: row
        property string label
        property bool checked
        property bool radio: true
        property bool divider: true
        signal picked()
        Layout.fillWidth: true
        implicitHeight: 50
        Accessible.role: radio ? Accessible.RadioButton : Accessible.CheckBox
        Accessible.name: label
        Accessible.checkable: true
        Accessible.checked: checked
        Accessible.onPressAction: row.picked()
        Accessible.onToggleAction: row.picked()
        Rectangle {
            anchors.fill: parent
            color: Theme.primary
            opacity: area.pressed ? 0.05 : 0
        }
        MouseArea {
            id: area
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: row.picked()
        }
        Text {
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            text: row.label
            color: Theme.ink
            font.pixelSize: Theme.emphasisSize
        }
        Radio {
            visible: row.radio
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            selected: row.checked
        }
        Toggle {
            visible: !row.radio
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            on: row.checked
        }
        Rectangle {
            visible: row.divider
            anchors.bottom: parent.bottom
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.right: parent.right
            height: 1
            color: Theme.divider
        }
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        clip: true
        contentHeight: column.implicitHeight + 16 + 28
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: Math.min(Theme.contentMaxWidth, scroller.width - 32)
            x: (scroller.width - width) / 2
            y: 16
            spacing: 0

            SectionLabel { title: "关闭主窗口时"; Layout.fillWidth: true; Layout.bottomMargin: 8 }
            SoftCard {
                objectName: "closeActionCard"
                Layout.fillWidth: true
                implicitHeight: closeColumn.implicitHeight
                inset: 0
                ColumnLayout {
                    id: closeColumn
                    width: parent.width
                    spacing: 0
                    Repeater {
                        model: prefs.closeActionChoices
                        ChoiceRow {
                            required property var modelData
                            required property int index
                            objectName: "closeAction_" + modelData.value
                            label: modelData.label
                            checked: prefs.closeAction === modelData.value // qmllint disable unqualified
                            divider: index < prefs.closeActionChoices.length - 1 // qmllint disable unqualified
                            onPicked: prefs.closeAction = modelData.value // qmllint disable unqualified
                        }
                    }
                }
            }

            SoftCard {
                objectName: "startCard"
                Layout.fillWidth: true
                Layout.topMargin: 18
                implicitHeight: startColumn.implicitHeight
                inset: 0
                ColumnLayout {
                    id: startColumn
                    width: parent.width
                    spacing: 0
                    ChoiceRow {
                        objectName: "autostartSwitch"
                        radio: false
                        label: "开机自动启动"
                        checked: prefs.autostart
                        onPicked: prefs.autostart = !prefs.autostart
                    }
                    ChoiceRow {
                        objectName: "autoConnectSwitch"
                        radio: false
                        divider: false
                        label: "启动时自动连接"
                        checked: prefs.autoConnect
                        onPicked: prefs.autoConnect = !prefs.autoConnect
                    }
                }
            }

            SectionLabel { title: "外观"; Layout.fillWidth: true; Layout.topMargin: 18; Layout.bottomMargin: 8 }
            SoftCard {
                objectName: "appearanceCard"
                Layout.fillWidth: true
                implicitHeight: lookColumn.implicitHeight
                inset: 0
                ColumnLayout {
                    id: lookColumn
                    width: parent.width
                    spacing: 0
                    Repeater {
                        model: prefs.appearanceChoices
                        ChoiceRow {
                            required property var modelData
                            required property int index
                            objectName: "appearance_" + modelData.value
                            label: modelData.label
                            checked: prefs.appearance === modelData.value // qmllint disable unqualified
                            divider: index < prefs.appearanceChoices.length - 1 // qmllint disable unqualified
                            onPicked: prefs.appearance = modelData.value // qmllint disable unqualified
                        }
                    }
                }
            }
        }
    }
}
