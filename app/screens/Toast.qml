import QtQuick
import Kestrel

// The message bar over the bottom of the frame: the toast queue's current text, ink on white.
Rectangle {
    id: bar
    property string text
    // The width it is centred in.
    property real room: parent ? parent.width : 400
    objectName: "toast"
    visible: text !== ""
    width: Math.min(room - 32, label.implicitWidth + 40)
    height: label.implicitHeight + 24
    radius: Theme.buttonRadius
    color: Theme.toastFill
    Accessible.role: Accessible.AlertMessage
    Accessible.name: text
    // each message is spoken once, as it shows
    onTextChanged: if (text !== "") Announcer.alert(bar)
    Text {
        id: label
        objectName: "toastText"
        anchors.centerIn: parent
        width: Math.min(implicitWidth, bar.width - 40)
        text: bar.text
        color: Theme.textOnPrimary
        font.pixelSize: Theme.bodySize
        wrapMode: Text.Wrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
