import QtQuick
import QtQuick.Controls.Basic
import Kestrel

// Every visible line, grouped by region in the order the groups first appear, under the
// automatic entry; one list that only builds the rows in view.
Item {
    id: page
    objectName: "linesPage"
    property ShellState shell
    readonly property var fastest: shell ? shell.fastestLine : null
    readonly property real rowWidth: Math.min(Theme.contentMaxWidth, width - 32)

    GroupedLines {
        id: grouped
        lines: page.shell ? page.shell.lines : null
    }

    ListView {
        id: list
        objectName: "linesList"
        anchors.fill: parent
        clip: true // scrolled rows stay below the header
        model: grouped
        boundsBehavior: Flickable.StopAtBounds
        reuseItems: true
        cacheBuffer: 400
        ScrollBar.vertical: ScrollBar {}

        header: Column {
            x: (list.width - page.rowWidth) / 2
            width: page.rowWidth
            topPadding: 16
            spacing: 10
            SectionLabel { width: parent.width; title: "推荐" }
            LineTile {
                objectName: "autoLine"
                width: parent.width
                lineId: "auto"
                name: "智能加速"
                subtitle: page.fastest && page.fastest.present ? "自动 · 当前优选 " + page.fastest.name
                                                               : "自动选择最快可用线路"
                latency: page.fastest ? page.fastest.latency : undefined
                throughput: page.fastest ? page.fastest.throughput : undefined
                selected: page.shell && page.shell.autoMode
                locked: page.shell && !page.shell.active
                onTapped: page.shell.autoMode = true
            }
            Item { width: 1; height: 4 }
        }

        section.property: "group"
        section.delegate: Item {
            required property string section
            width: list.width
            height: 40
            SectionLabel {
                x: (list.width - page.rowWidth) / 2
                width: page.rowWidth
                anchors.bottom: parent.bottom
                anchors.bottomMargin: 8
                title: parent.section
                rightText: grouped.countOf(parent.section) + " 条"
            }
        }

        delegate: Item {
            id: row
            required property var model
            width: list.width
            height: 62 + 9
            LineTile {
                objectName: "line_" + row.model.lineId
                x: (list.width - page.rowWidth) / 2
                width: page.rowWidth
                lineId: row.model.lineId
                name: row.model.name
                subtitle: row.model.subtitle
                latency: row.model.latency
                throughput: row.model.throughput
                unreachable: row.model.unreachable
                selected: !page.shell.autoMode && row.model.current
                locked: !page.shell.active
                connecting: page.shell.busy && row.model.current
                onTapped: page.shell.pick(row.model.lineId)
            }
        }

        footer: Item {
            width: list.width
            height: 56
            Text {
                objectName: "linesFootnote"
                anchors.centerIn: parent
                width: page.rowWidth
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: "延迟与带宽为实时探测结果，智能加速按当前实际吞吐自动选线"
                color: Theme.faintText
                font.pixelSize: 12
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
