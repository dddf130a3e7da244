import QtQuick
import QtQuick.Controls.Basic
import Kestrel

// A one-line text field of the theme: filled, rounded, an icon in a slot at its start, a blue
// outline while focused.
TextField {
    id: field
    property string icon
    implicitHeight: 46
    leftPadding: 40
    rightPadding: 12
    font.pixelSize: Theme.emphasisSize
    color: Theme.ink
    placeholderTextColor: Theme.faintText
    selectByMouse: true
    Accessible.name: placeholderText

    background: Rectangle {
        radius: Theme.fieldRadius
        color: Theme.inputFill
        border.width: field.activeFocus ? 1.5 : 1
        border.color: field.activeFocus ? Theme.primary : Theme.cardBorder
        Icon {
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            glyph: field.icon
            size: 17
            color: Theme.faintText
        }
    }
}
