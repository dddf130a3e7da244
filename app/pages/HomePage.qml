import QtQuick
import Kestrel

// Placeholder until the page is built.
Item {
    objectName: "homePage"
    property ShellState shell
}
