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
        { title: "首页", icon: "house", bottom: "首页" },
        { title: "切换线路", icon: "server", bottom: "线路" },
        { title: "购买会员", icon: "bag", bottom: "会员" },
        { title: "推荐有奖", icon: "gift-card", bottom: "邀请" },
        { title: "公告", icon: "megaphone", bottom: "" },
        { title: "设置", icon: "gear", bottom: "我的" }
    ]
    readonly property var bottomEntries: [0, 1, 2, 3, 5].map(p => ({ page: p, icon: pages[p].icon, label: pages[p].bottom }))
    color: Theme.pageBackground
    // The controller under a name of its own: the pages' own `shell` would hide the id inside
    // their slots' components.
    readonly property ShellState controller: shell
    // The settings page may show the preferences in its place, under a title of their own, and
    // the back arrow then leads back to the settings.
    readonly property SettingsController settingsController: settingsSlot.item ? settingsSlot.item.controller : null
    readonly property bool inPreferences: shell.tab === 5 && settingsController !== null && settingsController.preferencesOpen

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
        x: frame.wide ? Theme.sideBarWidth : 0
        width: parent.width - x
        height: parent.height
        spacing: 0

        PageHeader {
            objectName: "pageHeader"
            Layout.fillWidth: true
            title: frame.inPreferences ? "偏好设置" : frame.pages[shell.tab].title
            canGoBack: shell.tab !== 0
            onBack: if (frame.inPreferences) frame.settingsController.closePreferences(); else shell.tab = 0
            trailing: frame.wide && shell.tab === 1 ? remeasure : null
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
            PageSlot {
                anchors.fill: parent; shown: shell.tab === 0; soon: pageArea.firstFrameDrawn
                sourceComponent: Component { HomePage { shell: frame.controller } }
            }
            PageSlot {
                anchors.fill: parent; shown: shell.tab === 1; soon: pageArea.firstFrameDrawn
                sourceComponent: Component { LinesPage { shell: frame.controller } }
            }
            PageSlot {
                anchors.fill: parent; shown: shell.tab === 2; soon: pageArea.firstFrameDrawn
                sourceComponent: Component { BuyPage { shell: frame.controller } }
            }
            PageSlot {
                anchors.fill: parent; shown: shell.tab === 3; soon: pageArea.firstFrameDrawn
                sourceComponent: Component { InvitePage { shell: frame.controller } }
            }
            PageSlot {
                anchors.fill: parent; shown: shell.tab === 4; soon: pageArea.firstFrameDrawn
                sourceComponent: Component { NoticePage { shell: frame.controller } }
            }
            PageSlot {
                id: settingsSlot
                anchors.fill: parent; shown: shell.tab === 5; soon: pageArea.firstFrameDrawn
                sourceComponent: Component { SettingsPage { shell: frame.controller } }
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
        Rectangle {
            objectName: "remeasureButton"
            enabled: !shell.pinging
            width: 36
            height: 36
            radius: 10
            color: remeasureArea.containsMouse && enabled ? Theme.tint : "transparent"
            Accessible.role: Accessible.Button
            Accessible.name: "重新测速"
            Accessible.onPressAction: if (enabled) shell.pingAll()
            ToolTip.visible: remeasureArea.containsMouse
            ToolTip.text: "重新测速"
            Icon {
                anchors.centerIn: parent
                glyph: "refresh"
                size: 19
                color: parent.enabled ? Theme.primary : Theme.faintText
            }
            MouseArea {
                id: remeasureArea
                anchors.fill: parent
                hoverEnabled: true
                cursorShape: parent.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                onClicked: shell.pingAll()
            }
        }
    }

    Toast {
        anchors.horizontalCenter: parent.horizontalCenter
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
            onFinished: Qt.callLater(() => {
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
