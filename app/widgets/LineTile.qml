import QtQuick
import QtQuick.Layouts
import Kestrel

// One line as a pressable card: badge, name, measurement (latency and throughput, or
// "连接不上", or the subtitle), and a spinner, lock or radio at the right. Taps run in
// every state; the page decides what they mean.
SoftCard {
    id: tile
    property string lineId
    property string name
    property string subtitle
    property var latency      // ms, or undefined / null when not measured
    property var throughput   // Mbit/s, or undefined / null
    property bool unreachable: false
    property bool selected: false
    property bool locked: false
    property bool connecting: false
    property bool measuring: false // its measurement runs: "测速中…" where the latency will appear
    readonly property var look: ViewRules.lineTileLook(latency, throughput, unreachable, subtitle,
                                                       connecting, locked, measuring)

    pressable: true
    accessibleName: name
    inset: 0
    implicitHeight: 62
    radius: Theme.cardRadius
    borderColor: selected ? Theme.alpha(Theme.primary, 0.45) : Theme.cardBorder
    shadowColor: selected ? Theme.primary : Theme.shadow

    RowLayout {
        x: 14
        width: parent.width - 28
        height: parent.height
        spacing: 12
        FlagBadge { lineId: tile.lineId; size: 34 }
        Text {
            objectName: "lineName"
            text: tile.name
            color: Theme.ink
            font.pixelSize: Theme.emphasisSize
            font.weight: tile.selected ? Font.DemiBold : Font.Normal
            elide: Text.ElideRight
            Layout.maximumWidth: tile.width * 0.4
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Row {
            visible: tile.look.measure === "latency" || tile.look.measure === "unreachable"
            spacing: 6
            SignalBars {
                anchors.verticalCenter: parent.verticalCenter
                lit: tile.look.bars
                litColor: tile.look.measure === "latency" ? Theme.success : Theme.error
            }
            Text {
                objectName: "lineLatency"
                anchors.verticalCenter: parent.verticalCenter
                text: tile.look.measure === "latency" ? tile.look.latencyText : "连接不上"
                color: tile.look.measure === "latency" ? Theme.success : Theme.error
                font.pixelSize: Theme.bodySize
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                objectName: "lineThroughput"
                anchors.verticalCenter: parent.verticalCenter
                visible: text !== ""
                text: tile.look.throughputText
                color: Theme.primary
                font.pixelSize: Theme.bodySize
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        Text {
            objectName: "lineMeasuring"
            visible: tile.look.measure === "measuring"
            text: "测速中…"
            color: Theme.faintText
            font.pixelSize: Theme.smallSize
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            objectName: "lineSubtitle"
            visible: tile.look.measure === "subtitle"
            Layout.fillWidth: true
            text: tile.subtitle
            color: Theme.faintText
            font.pixelSize: Theme.smallSize
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Item {
            Layout.fillWidth: true
            visible: tile.look.measure !== "subtitle"
        }
        Spinner {
            visible: tile.look.trailing === "spinner"
            size: 18
        }
        Icon {
            objectName: "lineLock"
            visible: tile.look.trailing === "lock"
            glyph: "lock"
            size: 16
            color: Theme.faintText
        }
        Radio {
            visible: tile.look.trailing === "radio"
            selected: tile.selected
        }
    }
}
