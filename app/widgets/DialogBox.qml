import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestrel

// A dialog card with a title, the content under it and, when given, the action buttons at
// the bottom right. Unlike the bare frame, a tap outside or Escape closes it.
FrameDialog {
    id: box
    property string title
    default property alias content: body.data
    property alias actions: actionRow.data
    closePolicy: Popup.CloseOnPressOutside | Popup.CloseOnEscape
    bottomPadding: actionRow.visible ? 14 : 24

    // The ids inside are what the aliases above name; the content is made with the dialog.
    contentItem: ColumnLayout { // qmllint disable deferred-property-id
        spacing: 0
        Text {
            objectName: box.objectName + "Title"
            text: box.title
            color: Theme.ink
            font.pixelSize: Theme.headingSize
            font.weight: Font.DemiBold
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        ColumnLayout {
            id: body
            Layout.topMargin: 16
            Layout.fillWidth: true
            spacing: 0
        }
        RowLayout {
            id: actionRow
            Layout.topMargin: 14
            Layout.alignment: Qt.AlignRight
            visible: children.length > 0
            spacing: 4
        }
    }
}
