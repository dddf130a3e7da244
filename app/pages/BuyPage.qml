import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestrel

// The membership purchase page: the membership at the top, the plans as a grid of cards (three
// columns when the grid is wider than 430, else two), then the main button or, while the
// cashier is open in the browser, the waiting card; the footnote last. Its controller loads the
// plans as the frame is made and keeps the selection and a running poll across page switches.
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
            Repeater {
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
                    selected: model.selected
                    onTapped: purchase.select(model.planId) // qmllint disable unqualified
                }
            }
        }

        GradButton {
            objectName: "payButton"
            Layout.fillWidth: true
            Layout.topMargin: 18
            implicitHeight: 44
            visible: !purchase.waiting
            label: purchase.payText
            loading: purchase.paying
            onClicked: purchase.pay()
        }
        SoftCard {
            objectName: "waitingCard"
            Layout.fillWidth: true
            Layout.topMargin: 18
            implicitHeight: 56
            inset: 12
            visible: purchase.waiting
            RowLayout {
                width: parent.width
                height: parent.height
                spacing: 10
                Spinner {
                    Layout.leftMargin: 4
                    size: 16
                    lineWidth: 2
                    color: Theme.primary
                }
                Text {
                    objectName: "waitingText"
                    Layout.fillWidth: true
                    text: "已打开收银台，付款后自动开通…"
                    color: Theme.ink
                    font.pixelSize: Theme.bodySize
                    elide: Text.ElideRight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                TextButton {
                    objectName: "cancelPayButton"
                    label: "取消"
                    onClicked: purchase.cancel()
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
