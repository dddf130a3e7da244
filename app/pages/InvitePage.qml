import QtQuick
import Kestrel

// Placeholder until the page is built.
Item {
    objectName: "invitePage"
    property ShellState shell
}
