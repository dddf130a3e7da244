import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Templates as T
import Kestrel

// A modal card over the whole window, centred, on a dimmed backdrop; a tap outside or Escape
// does not close it: only its own buttons do. It takes the keyboard while open (Tab stays
// inside it) and hands it back to the control that had it.
Popup {
    id: popup
    property Item returnFocusTo: null
    property bool returnVisibly: false
    modal: true
    focus: true
    onAboutToShow: {
        const w = parent ? parent.Window.window : null
        returnFocusTo = w ? w.activeFocusItem : null
        returnVisibly = returnFocusTo !== null && returnFocusTo.visualFocus === true
    }
    onClosed: {
        if (returnFocusTo)
            returnFocusTo.forceActiveFocus(returnVisibly ? Qt.TabFocusReason : Qt.OtherFocusReason)
        returnFocusTo = null
    }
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
