import QtQuick
import QtQuick.Layouts
import Kestrel

// One plan of the purchase page's grid, 128 high: name and tag at the top, the price at the
// bottom over the days and the price per day; tinted with a blue border and shadow when it is
// the selected plan. Pressing it selects it.
SoftCard {
    id: card
    property string name
    property string money
    property string perDay
    property string tag
    property bool goldTag: false
    property bool selected: false
    readonly property color tone: selected ? Theme.primary : Theme.bodyGrey

    implicitHeight: 128
    inset: 12
    radius: Theme.cardRadius
    pressable: true
    snapped: true // its grid places cards at fractions of a pixel
    accessibleName: name
    fill: selected ? Theme.tint : Theme.surface
    borderColor: selected ? Theme.primary : Theme.cardBorder
    borderWidth: selected ? 1.4 : 1
    shadowColor: selected ? Theme.primary : Theme.shadow
    shadowLevel: selected ? 2 : 1

    ColumnLayout {
        width: parent.width
        height: parent.height
        spacing: 0
        Row {
            Layout.fillWidth: true
            spacing: 4
            Text {
                objectName: "planName"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, parent.width - (tagBadge.visible ? tagBadge.width + 4 : 0))
                text: card.name
                color: card.tone
                font.pixelSize: Theme.bodySize
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                maximumLineCount: 1
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Item {
                id: tagBadge
                anchors.verticalCenter: parent.verticalCenter
                visible: card.tag !== ""
                width: tagText.implicitWidth + 10
                height: tagText.implicitHeight + 4
                GradientBox {
                    anchors.fill: parent
                    radius: Theme.tagRadius
                    horizontal: card.goldTag
                    startColor: card.goldTag ? Theme.goldStart : Theme.brandStart
                    endColor: card.goldTag ? Theme.goldEnd : Theme.brandEnd
                }
                Text {
                    id: tagText
                    objectName: "planTag"
                    anchors.centerIn: parent
                    text: card.tag
                    color: Theme.textOnPrimary
                    font.pixelSize: Theme.tagSize
                    font.weight: Font.Bold
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
        Item { Layout.fillHeight: true }
        Row {
            spacing: 1
            Text {
                anchors.baseline: amount.baseline
                text: "¥"
                color: card.tone
                font.pixelSize: Theme.smallSize
                font.weight: Font.DemiBold
            }
            Text {
                id: amount
                objectName: "planMoney"
                width: Math.min(implicitWidth, card.width - 2 * card.inset - 14)
                text: card.money
                color: card.selected ? Theme.primary : Theme.ink
                font.pixelSize: Theme.priceSize
                font.weight: Font.Bold
                lineHeight: 1.0
                elide: Text.ElideRight
                maximumLineCount: 1
                Accessible.role: Accessible.StaticText
                Accessible.name: "¥" + text
            }
        }
        Text {
            objectName: "planPerDay"
            Layout.topMargin: 4
            Layout.fillWidth: true
            text: card.perDay
            color: Theme.secondaryText
            font.pixelSize: Theme.captionSize
            elide: Text.ElideRight
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
