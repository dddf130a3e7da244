import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestrel

// The component download's progress, modal over the whole window while it runs; a tap
// outside does not close it, and it has no buttons.
FrameDialog {
    id: dialog
    property KernelProgress progress
    objectName: "kernelDialog"
    visible: progress ? progress.open : false
    contentItem: ColumnLayout {
        spacing: 0
        Text {
            objectName: "kernelDialogTitle"
            text: dialog.progress ? dialog.progress.title : ""
            color: Theme.ink
            font.pixelSize: Theme.headingSize
            font.weight: Font.DemiBold
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        ThinProgressBar {
            objectName: "kernelProgressBar"
            Layout.topMargin: 18
            Layout.preferredWidth: 300
            value: dialog.progress ? dialog.progress.progress : 0
            indeterminate: dialog.progress ? dialog.progress.indeterminate : true
        }
        Text {
            objectName: "kernelProgressText"
            Layout.topMargin: 10
            text: dialog.progress ? dialog.progress.text : ""
            color: Theme.ink
            font.pixelSize: Theme.smallSize
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            Layout.topMargin: 8
            Layout.preferredWidth: 300
            text: dialog.progress ? dialog.progress.note : ""
            color: Theme.secondaryText
            font.pixelSize: Theme.smallSize
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
