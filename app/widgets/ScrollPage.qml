import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestrel

// A page's scrolling column: at most the content width, centred, with room at the sides, the
// top and the bottom (the page's own); scrolled content stays below the header. A thin scroll
// bar shows while the page scrolls.
Flickable {
    id: scroller
    default property alias content: column.data
    property real sideMargin: Theme.pageMargin
    property real columnTop: Theme.pageTop
    property real columnBottom: Theme.pageBottom
    property alias spacing: column.spacing

    clip: true
    contentHeight: column.implicitHeight + columnTop + columnBottom
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {
        id: bar
        objectName: "pageScrollBar"
        padding: 2
        minimumSize: 0.1
        contentItem: Rectangle {
            implicitWidth: Theme.scrollBarWidth
            radius: width / 2
            color: Theme.alpha(Theme.ink, 0.28)
            opacity: bar.active && bar.size < 1 ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: Theme.quick } }
        }
    }

    ColumnLayout {
        id: column
        width: Math.min(Theme.contentMaxWidth, scroller.width - 2 * scroller.sideMargin)
        x: (scroller.width - width) / 2
        y: scroller.columnTop
        spacing: 0
    }
}
