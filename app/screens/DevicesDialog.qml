import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestrel

// The account's signed-in devices, as listed when the dialog opened; "下线" on a device that
// may be signed out. A tap outside closes it, as "关闭" does.
DialogBox {
    id: dialog
    property SettingsController controller
    readonly property DevicesModel devices: controller ? controller.devices : null
    objectName: "devicesDialog"
    title: "登录设备"
    onClosed: if (controller) controller.closeDevices()

    Connections {
        target: dialog.controller
        function onDevicesOpenChanged() {
            if (dialog.controller.devicesOpen)
                dialog.open()
            else
                dialog.close()
        }
    }

    Text {
        objectName: "noOtherDevices"
        Layout.preferredWidth: 360
        visible: dialog.devices !== null && dialog.devices.count === 0
        text: "没有其他设备"
        color: Theme.secondaryText
        font.pixelSize: Theme.bodySize
        topPadding: 8
        bottomPadding: 8
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    ListView {
        id: list
        objectName: "devicesList"
        Layout.preferredWidth: 360
        Layout.preferredHeight: Math.min(contentHeight, 300)
        visible: count > 0
        clip: true
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        model: dialog.devices
        // The components below use the file's ids, which are in scope; Qt 6.4's qmllint cannot
        // see that (6.5's `pragma ComponentBehavior: Bound` would say it), hence its marks.
        delegate: RowLayout {
            id: row
            required property int index
            required property bool current
            required property string title
            required property string subtitle
            required property bool canSignOut
            objectName: "deviceRow" + index
            width: ListView.view.width
            height: 54
            spacing: 12
            Icon {
                glyph: row.current ? "desktop" : "devices"
                size: 22
                color: row.current ? Theme.primary : Theme.bodyGrey
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Text {
                    objectName: "deviceTitle" + row.index
                    Layout.fillWidth: true
                    text: row.title
                    elide: Text.ElideRight
                    color: Theme.ink
                    font.pixelSize: Theme.emphasisSize
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Text {
                    objectName: "deviceDate" + row.index
                    text: row.subtitle
                    color: Theme.secondaryText
                    font.pixelSize: Theme.smallSize
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
            TextButton {
                objectName: "signOutDevice" + row.index
                visible: row.canSignOut
                label: "下线"
                tone: Theme.error
                strong: true
                onClicked: dialog.controller.signOutDevice(row.index) // qmllint disable unqualified
            }
        }
    }
    Text {
        objectName: "devicesNote"
        Layout.topMargin: 6
        Layout.preferredWidth: 360
        text: "下线后该设备需要重新登录才能继续使用"
        color: Theme.faintText
        font.pixelSize: Theme.captionSize
        wrapMode: Text.Wrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    actions: TextButton {
        objectName: "closeDevicesButton"
        label: "关闭"
        strong: true
        onClicked: dialog.close()
    }
}
