import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestrel

// The membership purchase page: the membership at the top, the plans as a grid of cards (three
// columns when the grid is wider than 430, else two), then the main button or, while the
// cashier is open in the browser, the waiting card (or, when the cashier could not be opened,
// its address to copy); the footnote last. Its controller loads the plans as the frame is made
// and keeps the selection and a running poll across page switches.
Item {
    id: page
    objectName: "buyPage"
    property ShellState shell

    PurchaseController {
        id: purchase
        objectName: "purchaseController"
        shell: page.shell
    }

    ScrollPage {
        anchors.fill: parent

        SoftCard {
            objectName: "membershipCard"
            Layout.fillWidth: true
            implicitHeight: 72
            RowLayout {
                width: parent.width
                height: parent.height
                spacing: 12
                GradientBox {
                    implicitWidth: 40
                    implicitHeight: 40
                    radius: Theme.iconTileRadius
                    startColor: Theme.brandStart
                    endColor: Theme.brandEnd
                    Icon {
                        anchors.centerIn: parent
                        glyph: "verified"
                        size: 21
                        color: Theme.textOnPrimary
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 3
                    Text {
                        objectName: "membershipTitle"
                        Layout.fillWidth: true
                        text: purchase.memberTitle
                        color: Theme.ink
                        font.pixelSize: Theme.emphasisSize
                        font.weight: Font.DemiBold
                        elide: Text.ElideRight
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    Text {
                        objectName: "membershipDetail"
                        Layout.fillWidth: true
                        text: purchase.memberDetail
                        color: Theme.secondaryText
                        font.pixelSize: Theme.smallSize
                        elide: Text.ElideRight
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }
        }

        SectionLabel {
            objectName: "planSection"
            Layout.fillWidth: true
            Layout.topMargin: 20
            Layout.bottomMargin: 10
            title: "选择套餐"
            rightText: purchase.loading ? "加载中…" : ""
        }

        Flow {
            id: grid
            objectName: "planGrid"
            readonly property int columns: purchase.gridColumns(width)
            readonly property real cardWidth: purchase.cardWidth(width)
            Layout.fillWidth: true
            spacing: 10
            readonly property alias cards: cards
            Repeater {
                id: cards
                model: purchase.plans
                // The components below use the file's ids, which are in scope; Qt 6.4's qmllint cannot
                // see that (6.5's `pragma ComponentBehavior: Bound` would say it), hence its marks.
                delegate: PlanCard {
                    required property var model
                    objectName: "plan_" + model.planId
                    width: grid.cardWidth // qmllint disable unqualified
                    height: 128
                    name: model.name
                    money: model.money
                    perDay: model.perDay
                    tag: model.tag
                    goldTag: model.goldTag
                    // the arrows walk the grid: across a row, and a whole row up or down
                    function moveBy(step) {
                        const to = grid.cards.itemAt(model.index + step) // qmllint disable unqualified
                        if (to)
                            to.forceActiveFocus(Qt.TabFocusReason)
                    }
                    Keys.onLeftPressed: moveBy(-1)
                    Keys.onRightPressed: moveBy(1)
                    Keys.onUpPressed: moveBy(-grid.columns) // qmllint disable unqualified
                    Keys.onDownPressed: moveBy(grid.columns) // qmllint disable unqualified
                    selected: model.selected
                    onTapped: purchase.select(model.planId) // qmllint disable unqualified
                }
            }
        }

        GradButton {
            id: payButton
            objectName: "payButton"
            Layout.fillWidth: true
            Layout.topMargin: 18
            implicitHeight: 44
            visible: !purchase.waiting && !purchase.choosing
            label: purchase.payText
            loading: purchase.paying
            onClicked: purchase.pay()
        }
        // In the pay button's place and of its height, so that nothing below moves.
        SoftCard {
            objectName: "waitingCard"
            Layout.fillWidth: true
            Layout.topMargin: 18
            implicitHeight: payButton.implicitHeight
            inset: 0
            visible: purchase.waiting
            RowLayout {
                x: 16
                width: parent.width - 16 - 5
                height: parent.height
                spacing: 10
                Spinner {
                    size: 16
                    lineWidth: 2
                    color: Theme.primary
                }
                Text {
                    objectName: "waitingText"
                    Layout.fillWidth: true
                    text: purchase.waitingText
                    color: Theme.ink
                    font.pixelSize: Theme.bodySize
                    elide: Text.ElideRight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                TextButton {
                    objectName: "copyCashierWhileWaiting"
                    visible: purchase.cashierAddress !== ""
                    label: "复制地址"
                    onClicked: purchase.copyCashierAddress()
                }
                TextButton {
                    objectName: "cancelPayButton"
                    label: "取消"
                    onClicked: purchase.cancel()
                }
            }
        }
        // The cashier could not be opened here: its address to copy, and the choice to wait.
        SoftCard {
            objectName: "cashierCard"
            Layout.fillWidth: true
            Layout.topMargin: 18
            implicitHeight: cashierColumn.implicitHeight + 2 * inset
            inset: 14
            visible: purchase.choosing
            ColumnLayout {
                id: cashierColumn
                width: parent.width
                spacing: 10
                Text {
                    objectName: "cashierTitle"
                    Layout.fillWidth: true
                    text: "无法打开收银台，请复制地址后付款"
                    color: Theme.ink
                    font.pixelSize: Theme.bodySize
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: 36
                    radius: Theme.controlRadius
                    color: Theme.inputFill
                    border.color: Theme.cardBorder
                    RowLayout {
                        x: 12
                        width: parent.width - 12 - 2
                        height: parent.height
                        spacing: 6
                        Text {
                            objectName: "cashierAddress"
                            Layout.fillWidth: true
                            // The service's text, shown as it is: never read as markup.
                            textFormat: Text.PlainText
                            text: purchase.cashierAddress
                            color: Theme.bodyGrey
                            font.pixelSize: Theme.smallSize
                            elide: Text.ElideMiddle
                            maximumLineCount: 1
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        TextButton {
                            objectName: "copyCashierButton"
                            implicitHeight: 32
                            label: "复制"
                            strong: true
                            onClicked: purchase.copyCashierAddress()
                        }
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Item { Layout.fillWidth: true }
                    TextButton {
                        objectName: "cancelCashierButton"
                        label: "取消"
                        tone: Theme.secondaryText
                        onClicked: purchase.cancel()
                    }
                    TextButton {
                        objectName: "keepWaitingButton"
                        label: "等待付款结果"
                        strong: true
                        onClicked: purchase.keepWaiting()
                    }
                }
            }
        }

        Text {
            objectName: "buyFootnote"
            Layout.fillWidth: true
            Layout.topMargin: 14
            horizontalAlignment: Text.AlignHCenter
            text: "支持微信 / 支付宝 · 支付成功后自动到账"
            color: Theme.faintText
            font.pixelSize: Theme.smallSize
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
