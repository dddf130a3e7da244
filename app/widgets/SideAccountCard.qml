import QtQuick
import QtQuick.Layouts
import Kestrel

// The account at the top of the side bar: avatar, three lines, chevron; pressable.
SoftCard {
    id: card
    property string firstLine
    property string secondLine
    property string thirdLine
    property bool member: false
    pressable: true
    accessibleName: firstLine
    inset: 12
    fill: Theme.accountCardFill
    shadowLevel: 0
    // As high as its three lines and the inset, the row centred in it.
    implicitHeight: row.implicitHeight + 2 * inset

    RowLayout {
        id: row
        objectName: "accountRow"
        width: parent.width
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        UserAvatar { diameter: 40; member: card.member }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Text {
                objectName: "accountFirstLine"
                Layout.fillWidth: true
                text: card.firstLine
                elide: Text.ElideRight
                color: Theme.ink
                font.pixelSize: Theme.emphasisSize
                font.weight: Font.DemiBold
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 4
                Text {
                    objectName: "accountSecondLine"
                    Layout.fillWidth: false
                    Layout.maximumWidth: card.width - 110
                    text: card.secondLine
                    elide: Text.ElideRight
                    color: Theme.secondaryText
                    font.pixelSize: Theme.captionSize
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                // After a date only: "未开通会员" has nothing to copy.
                Icon { objectName: "accountCopyIcon"; visible: card.member; glyph: "copy"; size: 11; color: Theme.secondaryText }
                Item { Layout.fillWidth: true }
            }
            Text {
                objectName: "accountThirdLine"
                Layout.fillWidth: true
                text: card.thirdLine
                elide: Text.ElideRight
                color: card.member ? Theme.success : Theme.secondaryText
                font.pixelSize: Theme.captionSize
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        Icon { glyph: "chevron-right"; size: 14; color: Theme.faintText }
    }
}
