import QtQuick

// The host program gives the window its title, geometry and frame; this file only fills it.
Window {
    // The host's title bar follows the look.
    readonly property bool darkLook: Theme.dark

    KestrelApp {
        anchors.fill: parent
    }
}
