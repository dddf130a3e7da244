import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import QtQuick.Templates as T
import Kestrel

// The component download's progress, modal over the whole window while it runs; a tap
// outside does not close it, and it has no buttons.
Popup {
    id: dialog
    property KernelProgress progress
    objectName: "kernelDialog"
    modal: true
    closePolicy: Popup.NoAutoClose
    visible: progress ? progress.open : false
    parent: T.Overlay.overlay
    anchors.centerIn: parent
    padding: 24
    T.Overlay.modal: Rectangle { color: Qt.rgba(0.09, 0.12, 0.17, 0.35) }

    background: Rectangle {
        radius: 18
        color: Theme.surface
        SoftShadow { anchors.fill: parent; level: 2; radius: 18; z: -1 }
    }
    contentItem: ColumnLayout {
        spacing: 0
        Text {
            objectName: "kernelDialogTitle"
            text: dialog.progress ? dialog.progress.title : ""
            color: Theme.ink
            font.pixelSize: 16
            font.weight: Font.DemiBold
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        ProgressBar {
            id: bar
            objectName: "kernelProgressBar"
            Layout.topMargin: 18
            Layout.preferredWidth: 300
            implicitHeight: 8
            from: 0
            to: 1
            value: dialog.progress ? dialog.progress.progress : 0
            indeterminate: dialog.progress ? dialog.progress.indeterminate : true
            background: Rectangle { radius: 6; color: Theme.tint }
            contentItem: Item {
                clip: true
                Rectangle {
                    visible: !bar.indeterminate
                    width: bar.visualPosition * parent.width
                    height: parent.height
                    radius: 6
                    color: Theme.primary
                }
                Rectangle { // the running stripe of an unknown amount
                    visible: bar.indeterminate
                    width: parent.width * 0.3
                    height: parent.height
                    radius: 6
                    color: Theme.primary
                    XAnimator on x {
                        from: -bar.width * 0.3; to: bar.width
                        duration: 1100; loops: Animation.Infinite
                        running: bar.indeterminate && dialog.visible
                    }
                }
            }
        }
        Text {
            objectName: "kernelProgressText"
            Layout.topMargin: 10
            text: dialog.progress ? dialog.progress.text : ""
            color: Theme.ink
            font.pixelSize: 12
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            Layout.topMargin: 8
            Layout.preferredWidth: 300
            text: dialog.progress ? dialog.progress.note : ""
            color: Theme.secondaryText
            font.pixelSize: 12
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
