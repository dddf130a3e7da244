import QtQuick
import Kestrel

// Placeholder until the page is built.
Item {
    objectName: "linesPage"
    property ShellState shell
}
