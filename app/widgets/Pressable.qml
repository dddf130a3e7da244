import QtQuick
import QtQuick.Templates as T
import Kestrel

// The base of every pressable control: a press of the mouse, Space or Enter clicks it, Tab and
// Shift+Tab reach it in reading order, assistive technology sees a button under its text and
// can press it, and the focus ring shows while the keyboard holds it. Its face is a rounded
// rectangle, transparent unless the control colours it.
T.AbstractButton {
    id: control
    property alias radius: face.radius
    property alias color: face.color
    property alias border: face.border

    focusPolicy: Qt.StrongFocus
    hoverEnabled: true
    // The face under the content: a child rather than the deferred `background`, which could not
    // carry the id the aliases need.
    Rectangle {
        id: face
        anchors.fill: parent
        z: -1
        color: "transparent"
    }

    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: if (control.enabled) control.clicked()
    Keys.onReturnPressed: (event) => { event.accepted = true; if (control.enabled) control.clicked() }
    Keys.onEnterPressed: (event) => { event.accepted = true; if (control.enabled) control.clicked() }

    HoverHandler {
        enabled: control.hoverEnabled
        cursorShape: control.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
    FocusRing {
        control: control
        controlRadius: control.radius
    }
}
