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
                font.pixelSize: Theme.headingSize
                font.bold: true
            }
            Rectangle {
                objectName: "memberDot"
                width: 7
                height: 7
                radius: height / 2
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
            onTapped: bar.shell.tab = Page.Settings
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
            // The components below use the file's ids, which are in scope; Qt 6.4's qmllint cannot
            // see that (6.5's `pragma ComponentBehavior: Bound` would say it), hence its marks.
            delegate: NavItem {
                required property var modelData
                required property int index
                objectName: "nav" + modelData.page
                width: ListView.view.width
                icon.name: modelData.icon
                label: modelData.title
                selected: bar.shell && bar.shell.tab === modelData.page // qmllint disable unqualified
                onTapped: bar.shell.tab = modelData.page // qmllint disable unqualified
                // the arrows walk the entries; Enter or Space opens one
                Keys.onUpPressed: if (index > 0) ListView.view.itemAtIndex(index - 1).forceActiveFocus(Qt.TabFocusReason)
                Keys.onDownPressed: if (index < ListView.view.count - 1) ListView.view.itemAtIndex(index + 1).forceActiveFocus(Qt.TabFocusReason)
            }
            ScrollBar.vertical: ScrollBar {}
        }

        GradButton {
            objectName: "switchAccountButton"
            Layout.fillWidth: true
            implicitHeight: 38
            label: "切换账号"
            fontSize: Theme.bodySize
            onClicked: bar.shell.logout()
        }
        Text {
            objectName: "sideVersion"
            Layout.alignment: Qt.AlignHCenter
            text: AppInfo.versionText
            color: Theme.faintText
            font.pixelSize: Theme.captionSize
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
