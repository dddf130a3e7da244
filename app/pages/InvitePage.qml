import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestrel

// The user's invitation code in the banner, the friends invited and the days earned, the
// rules, and the ready-made invitation message.
Item {
    id: page
    objectName: "invitePage"
    property ShellState shell

    InviteController {
        id: invite
        objectName: "inviteController"
        shell: page.shell
    }

    ScrollPage {
        anchors.fill: parent
        sideMargin: Theme.loosePageMargin
        columnTop: Theme.bannerPageTop
        columnBottom: Theme.longPageBottom
        spacing: 14

        SoftCard {
            objectName: "inviteBanner"
            Layout.fillWidth: true
            implicitHeight: banner.implicitHeight + 2 * inset
            inset: 18
            gradient: true
            borderColor: "transparent"
            shadowColor: Theme.primary
            ColumnLayout {
                id: banner
                width: parent.width
                spacing: 0
                RowLayout {
                    spacing: 7
                    Icon { glyph: "gift"; size: 18; color: Theme.textOnPrimary }
                    Text {
                        text: "邀请好友，双方得会员"
                        color: Theme.textOnPrimary
                        font.pixelSize: Theme.emphasisSize
                        font.weight: Font.DemiBold
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
                Text {
                    Layout.topMargin: 6
                    Layout.fillWidth: true
                    text: "每成功邀请 1 人，你得 7 天，好友得 3 天"
                    color: Theme.alpha(Theme.textOnPrimary, 0.8)
                    font.pixelSize: Theme.smallSize
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Rectangle {
                    objectName: "inviteCodeBox"
                    Layout.topMargin: 14
                    Layout.fillWidth: true
                    implicitHeight: codeRow.implicitHeight + 2 * 14
                    radius: Theme.fieldRadius
                    color: Theme.alpha(Theme.textOnPrimary, 0.16)
                    border.color: Theme.alpha(Theme.textOnPrimary, 0.22)
                    border.width: 1
                    RowLayout {
                        id: codeRow
                        anchors.fill: parent
                        anchors.leftMargin: 16
                        anchors.rightMargin: 16
                        anchors.topMargin: 14
                        anchors.bottomMargin: 14
                        spacing: 12
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Text {
                                text: "我的邀请码"
                                color: Theme.alpha(Theme.textOnPrimary, 0.75)
                                font.pixelSize: Theme.captionSize
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                            Text {
                                objectName: "inviteCode"
                                Layout.fillWidth: true
                                text: invite.code
                                elide: Text.ElideRight
                                color: Theme.textOnPrimary
                                font.pixelSize: Theme.displaySize
                                font.bold: true
                                font.letterSpacing: 2
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                        }
                        Pressable {
                            objectName: "copyCodeButton"
                            implicitWidth: chip.implicitWidth + 2 * 12
                            implicitHeight: chip.implicitHeight + 2 * 7
                            radius: Theme.controlRadius
                            color: pressed ? Theme.tint : Theme.surface
                            Accessible.name: "复制邀请码"
                            onClicked: invite.copyCode()
                            Row {
                                id: chip
                                anchors.centerIn: parent
                                spacing: 4
                                Icon {
                                    anchors.verticalCenter: parent.verticalCenter
                                    glyph: "copy"
                                    size: 13
                                    color: Theme.primary
                                }
                                Text {
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: "复制"
                                    color: Theme.primary
                                    font.pixelSize: Theme.smallSize
                                    font.weight: Font.DemiBold
                                }
                            }
                        }
                    }
                }
            }
        }

        SoftCard {
            objectName: "inviteFigures"
            Layout.fillWidth: true
            implicitHeight: figures.implicitHeight + 2 * inset
            inset: 16
            Row {
                id: figures
                width: parent.width
                // The components below use the file's ids, which are in scope; Qt 6.4's qmllint cannot
                // see that (6.5's `pragma ComponentBehavior: Bound` would say it), hence its marks.
                Repeater {
                    model: [
                        { name: "invitedFigure", value: invite.invitedCount, label: "已邀请" },
                        { name: "daysFigure", value: invite.daysEarned, label: "已获天数" },
                        { name: "limitFigure", value: "不限", label: "邀请上限" }
                    ]
                    Item { // three equal columns
                        id: figure
                        required property var modelData
                        required property int index
                        width: figures.width / 3 // qmllint disable unqualified
                        implicitHeight: pair.implicitHeight
                        Rectangle { // the line before every column but the first
                            visible: figure.index > 0
                            anchors.verticalCenter: parent.verticalCenter
                            width: 1
                            height: 26
                            color: Theme.divider
                        }
                        Column {
                            id: pair
                            anchors.horizontalCenter: parent.horizontalCenter
                            spacing: 3
                            Text {
                                objectName: figure.modelData.name
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: figure.modelData.value
                                color: Theme.ink
                                font.pixelSize: Theme.figureSize
                                font.bold: true
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                            Text {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: figure.modelData.label
                                color: Theme.secondaryText
                                font.pixelSize: Theme.smallSize
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                        }
                    }
                }
            }
        }

        SectionLabel {
            Layout.fillWidth: true
            Layout.topMargin: 4
            Layout.bottomMargin: -6
            title: "邀请规则"
        }

        SoftCard {
            objectName: "inviteRules"
            Layout.fillWidth: true
            implicitHeight: rules.implicitHeight + 2 * inset
            inset: 14
            ColumnLayout {
                id: rules
                width: parent.width
                spacing: 0
                Repeater {
                    model: [
                        "好友注册时填写你的邀请码",
                        "注册成功即刻发放：你得 7 天，好友得 3 天",
                        "邀请人数不设上限，会员天数可叠加"
                    ]
                    RowLayout {
                        id: rule
                        required property string modelData
                        required property int index
                        Layout.fillWidth: true
                        Layout.topMargin: 5
                        Layout.bottomMargin: 5
                        spacing: 9
                        Rectangle {
                            Layout.alignment: Qt.AlignTop
                            Layout.topMargin: 1
                            implicitWidth: 16
                            implicitHeight: 16
                            radius: Theme.tagRadius
                            color: Theme.tint
                            Text {
                                anchors.centerIn: parent
                                text: rule.index + 1
                                color: Theme.primary
                                font.pixelSize: Theme.microSize
                                font.bold: true
                            }
                        }
                        Text {
                            objectName: "inviteRule" + (rule.index + 1)
                            Layout.fillWidth: true
                            text: rule.modelData
                            color: Theme.bodyGrey
                            font.pixelSize: Theme.bodySize
                            wrapMode: Text.Wrap
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                }
            }
        }

        GradButton {
            objectName: "copyShareButton"
            Layout.fillWidth: true
            Layout.topMargin: 4
            implicitHeight: 44
            icon.name: "share"
            label: "复制邀请文案"
            onClicked: invite.copyShareText()
        }
    }
}
