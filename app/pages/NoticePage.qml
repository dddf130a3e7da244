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

    Flickable {
        id: scroller
        anchors.fill: parent
        clip: true // scrolled content stays below the header
        contentHeight: column.implicitHeight + 8 + 28
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: Math.min(Theme.contentMaxWidth, scroller.width - 2 * 18)
            x: (scroller.width - width) / 2
            y: 8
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
                                radius: 4
                                color: Theme.error
                                Text {
                                    id: badge
                                    anchors.centerIn: parent
                                    text: "NEW"
                                    color: "white"
                                    font.pixelSize: 9
                                    font.bold: true
                                }
                            }
                            Text {
                                objectName: "noticeTitle" + card.index
                                Layout.fillWidth: true
                                text: card.title
                                wrapMode: Text.Wrap
                                color: Theme.ink
                                font.pixelSize: 14
                                font.weight: Font.DemiBold
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                            Text {
                                objectName: "noticeDate" + card.index
                                Layout.leftMargin: 8
                                text: card.date
                                color: Theme.faintText
                                font.pixelSize: 12
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                        }
                        Text {
                            objectName: "noticeBody" + card.index
                            Layout.fillWidth: true
                            text: card.body
                            color: Theme.bodyGrey
                            font.pixelSize: 13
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
}
