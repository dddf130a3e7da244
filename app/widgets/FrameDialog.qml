import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Kestrel

// A modal card over the whole window, centred, on a dimmed backdrop; a tap outside or Escape
// does not close it: only its own buttons do.
Popup {
    modal: true
    closePolicy: Popup.NoAutoClose
    parent: T.Overlay.overlay
    anchors.centerIn: parent
    padding: 24
    T.Overlay.modal: Rectangle { color: Theme.alpha(Theme.ink, 0.35) }

    background: Rectangle {
        radius: Theme.dialogRadius
        color: Theme.surface
        SoftShadow { anchors.fill: parent; level: 2; radius: Theme.dialogRadius; z: -1 }
    }
}
