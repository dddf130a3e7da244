import QtQuick
import Kestrel

// Placeholder until the page is built.
Item {
    objectName: "noticePage"
    property ShellState shell
}
