import QtQuick
import Kestrel

// Placeholder until the page is built.
Item {
    objectName: "settingsPage"
    property ShellState shell
}
