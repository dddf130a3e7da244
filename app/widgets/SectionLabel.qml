import QtQuick
import QtQuick.Layouts
import Kestrel

// A section's title at the left and, when given, a faint text at the right end.
RowLayout {
    property string title
    property string rightText
    property real inset: 4
    spacing: 8
    Text {
        Layout.leftMargin: parent.inset
        text: parent.title
        color: Theme.secondaryText
        font.pixelSize: Theme.bodySize
        font.weight: Font.DemiBold
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Item { Layout.fillWidth: true }
    Text {
        objectName: "sectionRightText"
        Layout.rightMargin: parent.inset
        visible: text !== ""
        text: parent.rightText
        color: Theme.faintText
        font.pixelSize: Theme.smallSize
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
