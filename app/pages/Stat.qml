import QtQuick
import QtQuick.Layouts
import Kestrel

// A small figure card of the home page: a label over its value.
SoftCard {
    id: stat
    property string label
    property string value
    property color valueColor: Theme.ink
    inset: 14
    implicitHeight: 70
    ColumnLayout {
        width: parent.width
        spacing: 6
        Text {
            Layout.fillWidth: true
            text: stat.label
            color: Theme.secondaryText
            font.pixelSize: Theme.smallSize
            elide: Text.ElideRight
        }
        Text {
            objectName: stat.objectName + "Value"
            Layout.fillWidth: true
            text: stat.value
            color: stat.valueColor
            font.pixelSize: Theme.statSize
            font.weight: Font.DemiBold
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
