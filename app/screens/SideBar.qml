import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestrel

// The wide layout's side bar: brand row, account card, the six pages, and the account switch.
Rectangle {
    id: bar
    property ShellState shell
    property var pages: []
    color: Theme.surface
    implicitWidth: Theme.sideBarWidth

    Rectangle { // the line between the bar and the content
        anchors.right: parent.right
        width: 1
        height: parent.height
        color: Theme.cardBorder
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        anchors.topMargin: 18
        spacing: 14

        RowLayout {
            Layout.leftMargin: 6
            spacing: 10
            BrandMark { size: 28 }
            Text {
                text: "红隼加速器"
                color: Theme.ink
                font.pixelSize: 16
                font.bold: true
            }
            Rectangle {
                objectName: "memberDot"
                width: 7
                height: 7
                radius: 3.5
                color: bar.shell && bar.shell.active ? Theme.success : Theme.secondaryText
            }
        }

        SideAccountCard {
            objectName: "accountCard"
            Layout.fillWidth: true
            firstLine: bar.shell ? bar.shell.user.maskedEmail : ""
            secondLine: bar.shell ? bar.shell.user.cardExpiryLine : ""
            thirdLine: bar.shell ? bar.shell.user.cardPlanLine : ""
            member: bar.shell ? bar.shell.active : false
            onTapped: bar.shell.tab = 5
        }

        ListView {
            id: nav
            objectName: "navList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 4
            boundsBehavior: Flickable.StopAtBounds
            model: bar.pages
            delegate: NavItem {
                required property var modelData
                required property int index
                objectName: "nav" + index
                width: nav.width
                icon.name: modelData.icon
                label: modelData.title
                selected: bar.shell && bar.shell.tab === index
                onTapped: bar.shell.tab = index
                // the arrows walk the entries; Enter or Space opens one
                Keys.onUpPressed: if (index > 0) nav.itemAtIndex(index - 1).forceActiveFocus(Qt.TabFocusReason)
                Keys.onDownPressed: if (index < nav.count - 1) nav.itemAtIndex(index + 1).forceActiveFocus(Qt.TabFocusReason)
            }
            ScrollBar.vertical: ScrollBar {}
        }

        GradButton {
            objectName: "switchAccountButton"
            Layout.fillWidth: true
            implicitHeight: 38
            label: "切换账号"
            fontSize: 13
            onClicked: bar.shell.logout()
        }
        Text {
            objectName: "sideVersion"
            Layout.alignment: Qt.AlignHCenter
            text: AppInfo.versionText
            color: Theme.faintText
            font.pixelSize: 11
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
