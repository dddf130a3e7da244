import QtQuick

// The host program gives the window its title, geometry and frame; this file only fills it.
Window {
    KestrelApp {
        anchors.fill: parent
    }
}
