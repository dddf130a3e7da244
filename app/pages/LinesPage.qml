import QtQuick
import QtQuick.Controls.Basic
import Kestrel

// Every visible line, grouped by region in the order the groups first appear, under the
// automatic entry. The rows (each group's heading, then its lines) have fixed heights, so the
// model places each of them exactly; a few delegates are handed the rows in view as the page
// scrolls, and a jump anywhere only rebinds them.
Item {
    id: page
    objectName: "linesPage"
    property ShellState shell
    readonly property var fastest: shell ? shell.fastestLine : null
    readonly property real rowWidth: Math.min(Theme.contentMaxWidth, width - 32)

    // The page's keys (Home, End, Page Up, Page Down) work as soon as it is shown.
    onVisibleChanged: if (visible) list.forceActiveFocus()
    Component.onCompleted: if (visible) list.forceActiveFocus()

    // Up and Down move the focus from line to line, the neighbour's place scrolled into view
    // first so that it has its row.
    function stepFocus(tile, forward) {
        const y = tile.mapToItem(content, 0, 0).y
        const reach = rows.lineHeight + rows.headingHeight
        if (forward && y + tile.height + reach > list.contentY + list.height)
            list.contentY = Math.max(0, Math.min(y + tile.height + reach - list.height, list.contentHeight - list.height))
        else if (!forward && y - reach < list.contentY)
            list.contentY = Math.max(0, y - reach)
        const next = tile.nextItemInFocusChain(forward)
        if (next && next.lineId !== undefined && next !== tile)
            next.forceActiveFocus(Qt.TabFocusReason)
    }

    GroupedLines {
        id: grouped
        lines: page.shell ? page.shell.lines : null
    }

    RowWindow {
        id: rows
        rows: grouped
        headingHeight: 40
        lineHeight: 62 + 9
        top: list.contentY - rowsArea.y
        viewHeight: list.height
        onArranged: ReadingOrder.arrange(rowsArea)
    }

    Flickable {
        id: list
        objectName: "linesList"
        anchors.fill: parent
        clip: true // scrolled rows stay below the header
        contentWidth: width
        contentHeight: content.height
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        Keys.onPressed: (event) => {
            const y = ViewRules.keyScrollTarget(event.key, list.contentY, list.height, list.contentHeight)
            if (y >= 0) {
                list.contentY = y
                event.accepted = true
            }
        }

        Column {
            id: content
            width: list.width

            Column {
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
                    Keys.onDownPressed: page.stepFocus(this, true)
                }
                Item { width: 1; height: 4 }
            }

            Item {
                id: rowsArea
                objectName: "linesRows"
                width: list.width
                height: rows.contentHeight
                Repeater {
                    model: rows
                    // The components below use the file's ids, which are in scope; Qt 6.4's qmllint cannot
                    // see that (6.5's `pragma ComponentBehavior: Bound` would say it), hence its marks.
                    delegate: Item {
                        id: row
                        required property var model
                        visible: row.model.filled
                        y: row.model.rowY
                        width: list.width // qmllint disable unqualified
                        height: row.model.heading ? rows.headingHeight : rows.lineHeight
                        SectionLabel {
                            visible: row.model.heading
                            x: (list.width - page.rowWidth) / 2 // qmllint disable unqualified
                            width: page.rowWidth // qmllint disable unqualified
                            anchors.bottom: parent.bottom
                            anchors.bottomMargin: 8
                            title: row.model.group
                            rightText: row.model.heading ? row.model.groupCount + " 条" : ""
                        }
                        LineTile {
                            visible: !row.model.heading
                            objectName: row.model.heading ? "" : "line_" + row.model.lineId
                            x: (list.width - page.rowWidth) / 2 // qmllint disable unqualified
                            width: page.rowWidth // qmllint disable unqualified
                            lineId: row.model.lineId
                            name: row.model.name
                            subtitle: row.model.subtitle
                            latency: row.model.latency
                            throughput: row.model.throughput
                            unreachable: row.model.unreachable
                            measuring: row.model.measuring
                            selected: !page.shell.autoMode && row.model.current // qmllint disable unqualified
                            locked: !page.shell.active // qmllint disable unqualified
                            connecting: page.shell.busy && row.model.current // qmllint disable unqualified
                            onTapped: page.shell.pick(row.model.lineId) // qmllint disable unqualified
                            Keys.onDownPressed: page.stepFocus(this, true) // qmllint disable unqualified
                            Keys.onUpPressed: page.stepFocus(this, false) // qmllint disable unqualified
                        }
                    }
                }
            }

            Item {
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
                    font.pixelSize: Theme.smallSize
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
    }
}
