import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestrel

// The first page: the connection around the round button, the current line, the membership
// at a glance and the first four lines.
Item {
    id: page
    objectName: "homePage"
    property ShellState shell
    readonly property var user: shell ? shell.user : null
    readonly property var current: shell ? shell.currentLine : null
    readonly property color toneColor: !shell ? Theme.secondaryText
        : shell.statusTone === Connection.Success ? Theme.success
        : shell.statusTone === Connection.Pending ? Theme.amber : Theme.secondaryText

    ScrollPage {
        anchors.fill: parent
        spacing: 14

        SoftCard {
            Layout.fillWidth: true
            implicitHeight: connectColumn.implicitHeight + 2 * inset
            inset: 20
            radius: Theme.heroRadius
            shadowLevel: 2
            ColumnLayout {
                id: connectColumn
                width: parent.width
                spacing: 16
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Rectangle { width: 8; height: 8; radius: height / 2; color: page.toneColor }
                    Text {
                        objectName: "statusText"
                        text: page.shell ? page.shell.statusText : ""
                        color: page.toneColor
                        font.pixelSize: Theme.emphasisSize
                        font.weight: Font.DemiBold
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Item { Layout.fillWidth: true }
                    Rectangle {
                        id: modeChip
                        objectName: "modeChip"
                        readonly property bool fast: page.shell && page.shell.autoMode
                        implicitWidth: chip.implicitWidth + 20
                        implicitHeight: 26
                        radius: height / 2
                        color: fast ? Theme.tint : Theme.inputFill
                        Row {
                            id: chip
                            anchors.centerIn: parent
                            spacing: 4
                            Icon {
                                anchors.verticalCenter: parent.verticalCenter
                                glyph: modeChip.fast ? "bolt" : "shield"
                                size: 13
                                color: modeChip.fast ? Theme.primary : Theme.secondaryText
                            }
                            Text {
                                objectName: "modeChipText"
                                anchors.verticalCenter: parent.verticalCenter
                                text: modeChip.fast ? "极速模式" : "安全模式"
                                color: modeChip.fast ? Theme.primary : Theme.secondaryText
                                font.pixelSize: Theme.smallSize
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                        }
                    }
                }
                ConnectButton {
                    objectName: "connectButton"
                    Layout.alignment: Qt.AlignHCenter
                    connected: page.shell && page.shell.phase === Connection.Connected
                    spinning: page.shell ? page.shell.connectBusy : false
                    text: page.shell ? page.shell.connectText : ""
                    onClicked: page.shell.toggleConnect()
                }
                Pressable {
                    id: linePill
                    objectName: "currentLinePill"
                    Layout.alignment: Qt.AlignHCenter
                    visible: page.current && page.current.present
                    implicitWidth: pill.implicitWidth + 24
                    implicitHeight: 40
                    radius: height / 2
                    color: Theme.inputFill
                    border.color: Theme.cardBorder
                    text: page.current ? page.current.name : ""
                    onClicked: page.shell.tab = Page.Lines
                    Row {
                        id: pill
                        anchors.centerIn: parent
                        spacing: 8
                        FlagBadge {
                            anchors.verticalCenter: parent.verticalCenter
                            lineId: page.current ? page.current.lineId : ""
                            size: 24
                        }
                        Text {
                            objectName: "currentLineName"
                            anchors.verticalCenter: parent.verticalCenter
                            text: page.current ? page.current.name : ""
                            color: Theme.ink
                            font.pixelSize: Theme.bodySize
                            font.weight: Font.DemiBold
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        Text {
                            objectName: "currentLineLatency"
                            anchors.verticalCenter: parent.verticalCenter
                            visible: text !== ""
                            text: page.current ? ViewRules.latencyText(page.current.latency) : ""
                            color: Theme.success
                            font.pixelSize: Theme.smallSize
                        }
                        Icon {
                            anchors.verticalCenter: parent.verticalCenter
                            glyph: "chevron-down"
                            size: 14
                            color: Theme.secondaryText
                        }
                    }
                }
                Text {
                    objectName: "noLineHint"
                    Layout.alignment: Qt.AlignHCenter
                    // The pill's height, so that the card keeps its height when a line is chosen.
                    Layout.preferredHeight: linePill.implicitHeight
                    verticalAlignment: Text.AlignVCenter
                    visible: !(page.current && page.current.present)
                    text: "未选择线路 · 点击下方线路开始"
                    color: Theme.faintText
                    font.pixelSize: Theme.smallSize
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Column {
                    // the connected session's figures, under the line pill
                    id: figures
                    objectName: "sessionFigures"
                    readonly property var session: page.shell ? page.shell.session : null
                    Layout.alignment: Qt.AlignHCenter
                    visible: session !== null && session.shown
                    spacing: 6
                    Binding {
                        target: figures.session
                        property: "onScreen"
                        value: page.visible && page.Window.window !== null
                               && page.Window.window.visibility !== Window.Minimized
                               && page.Window.window.visibility !== Window.Hidden
                    }
                    Row {
                        anchors.horizontalCenter: parent.horizontalCenter
                        spacing: 14
                        Text {
                            objectName: "sessionTime"
                            visible: text !== ""
                            text: figures.session ? figures.session.timeText : ""
                            color: Theme.ink
                            font.pixelSize: Theme.bodySize
                            font.weight: Font.DemiBold
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        Text {
                            objectName: "sessionExit"
                            visible: figures.session !== null && figures.session.exitText !== ""
                            text: figures.session ? "出口 " + figures.session.exitText : ""
                            color: Theme.secondaryText
                            font.pixelSize: Theme.smallSize
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                    Row {
                        anchors.horizontalCenter: parent.horizontalCenter
                        visible: figures.session !== null && figures.session.hasRates
                        spacing: 14
                        Text {
                            objectName: "sessionDown"
                            text: figures.session ? "↓ " + figures.session.downText + " · " + figures.session.downTotalText : ""
                            color: Theme.success
                            font.pixelSize: Theme.smallSize
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        Text {
                            objectName: "sessionUp"
                            text: figures.session ? "↑ " + figures.session.upText + " · " + figures.session.upTotalText : ""
                            color: Theme.primary
                            font.pixelSize: Theme.smallSize
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                    Text {
                        objectName: "sessionChannel"
                        anchors.horizontalCenter: parent.horizontalCenter
                        visible: text !== ""
                        text: figures.session ? figures.session.channelText : ""
                        color: Theme.secondaryText
                        font.pixelSize: Theme.smallSize
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
                GradButton {
                    objectName: "joinButton"
                    Layout.fillWidth: true
                    visible: page.shell && !page.shell.active
                    icon.name: "flame"
                    label: "开通会员，解锁全部线路"
                    onClicked: page.shell.tab = Page.Purchase
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Stat {
                objectName: "statMember"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                label: "会员状态"
                value: page.user ? page.user.memberStatusText : ""
                valueColor: page.user && page.user.member ? Theme.success : Theme.secondaryText
            }
            Stat {
                objectName: "statDays"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                label: "剩余天数"
                value: page.user ? page.user.daysLeftText : ""
            }
            Stat {
                objectName: "statInvited"
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                label: "邀请好友"
                value: page.user ? page.user.invitedText : ""
            }
        }

        SectionLabel {
            objectName: "frequentLabel"
            Layout.fillWidth: true
            Layout.topMargin: 4
            title: "常用线路"
            rightText: page.shell ? "共 " + page.shell.visibleLines.count + " 条" : ""
        }
        // The components below use the file's ids, which are in scope; Qt 6.4's qmllint cannot
        // see that (6.5's `pragma ComponentBehavior: Bound` would say it), hence its marks.
        Repeater {
            model: page.shell ? page.shell.homeLines : null
            LineTile {
                required property var model
                Layout.fillWidth: true
                objectName: "homeLine_" + model.lineId
                lineId: model.lineId
                name: model.name
                latency: model.latency
                unreachable: model.unreachable
                measuring: model.measuring
                selected: model.current
                locked: !page.shell.active // qmllint disable unqualified
                connecting: page.shell.busy && model.current // qmllint disable unqualified
                onTapped: page.shell.pick(model.lineId) // qmllint disable unqualified
            }
        }
        Pressable {
            objectName: "allLinesButton"
            Layout.alignment: Qt.AlignHCenter
            implicitWidth: allLines.implicitWidth + 24
            implicitHeight: 36
            radius: Theme.controlRadius
            text: "查看全部线路"
            onClicked: page.shell.tab = Page.Lines
            Row {
                id: allLines
                anchors.centerIn: parent
                spacing: 6
                Icon { anchors.verticalCenter: parent.verticalCenter; glyph: "tune"; size: 15; color: Theme.primary }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "查看全部线路"
                    color: Theme.primary
                    font.pixelSize: Theme.bodySize
                }
            }
        }
    }
}
