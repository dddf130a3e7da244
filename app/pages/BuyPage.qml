import QtQuick
import Kestrel

// Placeholder until the page is built.
Item {
    objectName: "buyPage"
    property ShellState shell
}
