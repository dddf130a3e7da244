import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestrel

// The signed-in frame: side bar (780 wide and more) or bottom bar, the header and the six
// pages side by side with only the page of `tab` shown (the others made once the first frame
// is drawn, and kept); toasts at the bottom, the component dialog and the update dialog
// (ShellState.openUpdateDialog) over everything. The frame's controller lives exactly as long
// as it.
Rectangle {
    id: frame
    objectName: "shell"
    signal loginRequired()
    readonly property bool wide: width >= Theme.wideFrom
    readonly property var pages: [
        { page: Page.Home, title: "首页", icon: "house", bottom: "首页" },
        { page: Page.Lines, title: "切换线路", icon: "server", bottom: "线路" },
        { page: Page.Purchase, title: "购买会员", icon: "bag", bottom: "会员" },
        { page: Page.Invite, title: "推荐有奖", icon: "gift-card", bottom: "邀请" },
        { page: Page.Notices, title: "公告", icon: "megaphone", bottom: "" },
        { page: Page.Settings, title: "设置", icon: "gear", bottom: "我的" }
    ]
    // The bottom bar has no entry for the notices.
    readonly property var bottomEntries: pages.filter(p => p.bottom !== "")
        .map(p => ({ page: p.page, icon: p.icon, label: p.bottom }))
    color: Theme.pageBackground
    // The controller under a name of its own: the pages' own `shell` would hide the id inside
    // their slots' components.
    readonly property ShellState controller: shell
    // The settings page may show the preferences in its place, under a title of their own, and
    // the back arrow then leads back to the settings.
    readonly property SettingsController settingsController: settingsSlot.item ? (settingsSlot.item as SettingsPage).controller : null
    readonly property bool inPreferences: shell.tab === Page.Settings && settingsController !== null && settingsController.preferencesOpen

    ShellState {
        id: shell
        objectName: "shellState"
        onLoginRequired: frame.loginRequired()
    }
    Component.onCompleted: shell.start()
    Component.onDestruction: shell.stop()

    SideBar {
        id: side
        visible: frame.wide
        width: Theme.sideBarWidth
        height: parent.height
        shell: shell
        pages: frame.pages
    }

    ColumnLayout {
        id: content
        x: frame.wide ? Theme.sideBarWidth : 0
        width: parent.width - x
        height: parent.height
        spacing: 0

        PageHeader {
            objectName: "pageHeader"
            Layout.fillWidth: true
            title: frame.inPreferences ? "偏好设置" : frame.pages.find(p => p.page === shell.tab).title
            canGoBack: shell.tab !== Page.Home
            onBack: if (frame.inPreferences) frame.settingsController.closePreferences(); else shell.tab = Page.Home
            trailing: frame.wide && shell.tab === Page.Lines ? remeasure : null
        }
        Item {
            id: pageArea
            Layout.fillWidth: true
            Layout.fillHeight: true
            // The pages not shown are made in the background after the first frame.
            property bool firstFrameDrawn: false
            Connections {
                target: frame.Window.window
                enabled: !pageArea.firstFrameDrawn
                function onFrameSwapped() { pageArea.firstFrameDrawn = true }
            }
            // The components below use the file's ids, which are in scope; Qt 6.4's qmllint cannot
            // see that (6.5's `pragma ComponentBehavior: Bound` would say it), hence its marks.
            PageSlot {
                anchors.fill: parent; shown: shell.tab === Page.Home; soon: pageArea.firstFrameDrawn
                sourceComponent: Component { HomePage { shell: frame.controller } } // qmllint disable unqualified
            }
            PageSlot {
                anchors.fill: parent; shown: shell.tab === Page.Lines; soon: pageArea.firstFrameDrawn
                sourceComponent: Component { LinesPage { shell: frame.controller } } // qmllint disable unqualified
            }
            PageSlot {
                anchors.fill: parent; shown: shell.tab === Page.Purchase; soon: pageArea.firstFrameDrawn
                sourceComponent: Component { BuyPage { shell: frame.controller } } // qmllint disable unqualified
            }
            PageSlot {
                anchors.fill: parent; shown: shell.tab === Page.Invite; soon: pageArea.firstFrameDrawn
                sourceComponent: Component { InvitePage { shell: frame.controller } } // qmllint disable unqualified
            }
            PageSlot {
                anchors.fill: parent; shown: shell.tab === Page.Notices; soon: pageArea.firstFrameDrawn
                sourceComponent: Component { NoticePage { shell: frame.controller } } // qmllint disable unqualified
            }
            PageSlot {
                id: settingsSlot
                anchors.fill: parent; shown: shell.tab === Page.Settings; soon: pageArea.firstFrameDrawn
                sourceComponent: Component { SettingsPage { shell: frame.controller } } // qmllint disable unqualified
            }
        }
        BottomBar {
            objectName: "bottomBar"
            Layout.fillWidth: true
            visible: !frame.wide
            shell: shell
            entries: frame.bottomEntries
        }
    }

    Component {
        id: remeasure
        Pressable {
            objectName: "remeasureButton"
            enabled: !shell.pinging // qmllint disable unqualified
            width: 36
            height: 36
            radius: Theme.buttonRadius
            color: hovered && enabled ? Theme.tint : "transparent"
            Accessible.name: "重新测速"
            onClicked: shell.pingAll() // qmllint disable unqualified
            ToolTip.visible: hovered
            ToolTip.text: "重新测速"
            Icon {
                anchors.centerIn: parent
                glyph: "refresh"
                size: 19
                color: parent.enabled ? Theme.primary : Theme.faintText
            }
        }
    }

    // Where the connection's settling is spoken from ("已连接", "未连接").
    Item {
        id: connectionNews
        objectName: "connectionAnnouncement"
        readonly property string text: news.text
        width: 1
        height: 1
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
        ConnectionAnnouncer {
            id: news
            phase: shell.phase
            speaker: connectionNews
        }
    }

    // Over the content, beside the side bar in the wide layout.
    Toast {
        anchors.horizontalCenter: content.horizontalCenter
        room: content.width
        anchors.bottom: parent.bottom
        anchors.bottomMargin: frame.wide ? 24 : Theme.bottomBarHeight + 16
        text: shell.toasts.current
    }
    KernelDialog {
        progress: shell.kernelProgress
    }
    // One update dialog at a time, made fresh for every opening (it checks as it opens) and
    // gone once closed.
    Loader {
        id: updateDialog
        active: false
        sourceComponent: UpdateDialog {
            onFinished: Qt.callLater(() => { // qmllint disable type
                shell.updateDialogClosed()
                updateDialog.active = false
            })
        }
    }
    Connections {
        target: shell
        function onUpdateDialogRequested() { updateDialog.active = true }
    }
}
