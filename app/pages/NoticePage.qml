import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestrel

// The announcements that ship with the client, one card each; nothing here is pressable.
Item {
    id: page
    objectName: "noticePage"
    property ShellState shell

    NoticeModel { id: notices }

    ScrollPage {
        anchors.fill: parent
        sideMargin: Theme.loosePageMargin
        columnTop: Theme.listPageTop
        columnBottom: Theme.longPageBottom
        spacing: 9

        Repeater {
            model: notices
            SoftCard {
                id: card
                required property int index
                required property string title
                required property string date
                required property string body
                required property bool isNew
                objectName: "notice" + index
                Layout.fillWidth: true
                implicitHeight: content.implicitHeight + 2 * inset
                inset: 16
                ColumnLayout {
                    id: content
                    width: parent.width
                    spacing: 8
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Rectangle {
                            objectName: "noticeNew" + card.index
                            visible: card.isNew
                            Layout.rightMargin: 7
                            implicitWidth: badge.implicitWidth + 2 * 5
                            implicitHeight: badge.implicitHeight + 2 * 1.5
                            radius: Theme.badgeRadius
                            color: Theme.error
                            Text {
                                id: badge
                                anchors.centerIn: parent
                                text: "NEW"
                                color: Theme.textOnPrimary
                                font.pixelSize: Theme.tagSize
                                font.bold: true
                            }
                        }
                        Text {
                            objectName: "noticeTitle" + card.index
                            Layout.fillWidth: true
                            text: card.title
                            wrapMode: Text.Wrap
                            color: Theme.ink
                            font.pixelSize: Theme.emphasisSize
                            font.weight: Font.DemiBold
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        Text {
                            objectName: "noticeDate" + card.index
                            Layout.leftMargin: 8
                            text: card.date
                            color: Theme.faintText
                            font.pixelSize: Theme.smallSize
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                    Text {
                        objectName: "noticeBody" + card.index
                        Layout.fillWidth: true
                        text: card.body
                        color: Theme.bodyGrey
                        font.pixelSize: Theme.bodySize
                        wrapMode: Text.Wrap
                        lineHeight: 1.35
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }
        }
    }
}
