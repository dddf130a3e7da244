import QtQuick
import Kestrel

// The message bar over the bottom of the frame: the toast queue's current text, ink on white.
Rectangle {
    id: bar
    property string text
    objectName: "toast"
    visible: text !== ""
    width: Math.min(parent ? parent.width - 32 : 400, label.implicitWidth + 40)
    height: label.implicitHeight + 24
    radius: 10
    color: Theme.toastFill
    Accessible.role: Accessible.AlertMessage
    Accessible.name: text
    Text {
        id: label
        objectName: "toastText"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, bar.width - 40)
        text: bar.text
        color: "white"
        font.pixelSize: 13
        wrapMode: Text.Wrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
