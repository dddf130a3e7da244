import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestrel

// The update dialog, 320 wide and modal: it checks as soon as it opens, then shows what its
// controller says for the phase (title, a spinner, the progress bar and line, the body in red
// after a failure, the note) and the phase's buttons. Only those buttons close it, and none
// is offered while it checks, downloads or installs. `finished` follows its closing.
FrameDialog {
    id: dialog
    objectName: "updateDialog"
    readonly property UpdateDialogController controller: ctl
    signal finished()
    width: 320
    // Escape closes it only where its own buttons could
    closePolicy: ctl.closable ? Popup.CloseOnEscape : Popup.NoAutoClose

    UpdateDialogController {
        id: ctl
        objectName: "updateDialogController"
        onCloseRequested: dialog.close()
    }
    Component.onCompleted: {
        open()
        ctl.check()
    }
    onClosed: {
        ctl.close()
        dialog.finished()
    }

    contentItem: ColumnLayout {
        spacing: 0
        Text {
            objectName: "updateDialogTitle"
            Layout.fillWidth: true
            text: ctl.title
            color: Theme.ink
            font.pixelSize: Theme.headingSize
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        ThinProgressBar {
            objectName: "updateProgressBar"
            Layout.topMargin: 18
            Layout.fillWidth: true
            visible: ctl.showsProgress
            value: ctl.fraction
        }
        RowLayout {
            Layout.topMargin: ctl.showsProgress ? 10 : 14
            Layout.fillWidth: true
            spacing: 8
            Spinner {
                objectName: "updateSpinner"
                Layout.alignment: Qt.AlignVCenter
                visible: ctl.busy
                size: 16
                lineWidth: 2
            }
            Text {
                objectName: "updateDialogBody"
                Layout.fillWidth: true
                text: ctl.body
                color: ctl.bodyIsError ? Theme.error : ctl.showsProgress ? Theme.ink : Theme.bodyGrey
                font.pixelSize: ctl.showsProgress ? 12 : 13
                lineHeight: 1.2
                wrapMode: Text.Wrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        Text {
            objectName: "updateDialogDetail"
            Layout.topMargin: 8
            Layout.fillWidth: true
            visible: text !== ""
            text: ctl.detail
            color: Theme.secondaryText
            font.pixelSize: Theme.smallSize
            lineHeight: 1.2
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        RowLayout {
            Layout.topMargin: 18
            Layout.alignment: Qt.AlignRight
            visible: ctl.primaryText !== "" || ctl.secondaryText !== ""
            spacing: 4
            TextButton {
                objectName: "updateSecondaryButton"
                visible: label !== ""
                label: ctl.secondaryText
                tone: Theme.secondaryText
                onClicked: ctl.secondary()
            }
            TextButton {
                objectName: "updatePrimaryButton"
                visible: label !== ""
                label: ctl.primaryText
                strong: true
                onClicked: ctl.primary()
            }
        }
    }
}
