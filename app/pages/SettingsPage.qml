import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestrel

// The account and membership, the update check, the preferences (shown in the page's place),
// the signed-in devices, support, the web site and terms, and signing out after a confirmation.
Item {
    id: page
    objectName: "settingsPage"
    property ShellState shell
    readonly property SettingsController controller: settings

    SettingsController {
        id: settings
        objectName: "settingsController"
        shell: page.shell
    }

    Loader {
        anchors.fill: parent
        active: settings.preferencesOpen
        visible: active
        sourceComponent: Component { PreferencesPage {} }
    }

    ScrollPage {
        anchors.fill: parent
        visible: !settings.preferencesOpen
        columnBottom: Theme.longPageBottom

        SoftCard {
            objectName: "settingsCard"
            Layout.fillWidth: true
            implicitHeight: cardColumn.implicitHeight
            inset: 0
            ColumnLayout {
                id: cardColumn
                width: parent.width
                spacing: 0
                RowLayout {
                    Layout.fillWidth: true
                    Layout.margins: 16
                    spacing: 12
                    UserAvatar {
                        objectName: "settingsAvatar"
                        diameter: 46
                        member: settings.member
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 4
                        Text {
                            objectName: "settingsEmail"
                            Layout.fillWidth: true
                            text: settings.email
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            color: Theme.ink
                            font.pixelSize: Theme.titleSize
                            font.weight: Font.DemiBold
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        Text {
                            objectName: "settingsMembership"
                            Layout.fillWidth: true
                            text: settings.membershipLine
                            elide: Text.ElideRight
                            color: settings.member ? Theme.success : Theme.secondaryText
                            font.pixelSize: Theme.smallSize
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                }
                Rectangle {
                    Layout.fillWidth: true
                    implicitHeight: 1
                    color: Theme.divider
                }
                InfoTile {
                    objectName: "checkUpdateRow"
                    Layout.fillWidth: true
                    Layout.leftMargin: 12
                    Layout.rightMargin: 12
                    icon.name: "update"
                    title: "检查更新"
                    subtitle: settings.updateSubtitle
                    trailing: settings.checkingUpdate ? updateSpinner : null
                    onTapped: settings.checkUpdate()
                }
                InfoTile {
                    objectName: "preferencesRow"
                    Layout.fillWidth: true
                    Layout.leftMargin: 12
                    Layout.rightMargin: 12
                    icon.name: "tune"
                    title: "偏好设置"
                    onTapped: settings.openPreferences()
                }
                InfoTile {
                    objectName: "devicesRow"
                    Layout.fillWidth: true
                    Layout.leftMargin: 12
                    Layout.rightMargin: 12
                    icon.name: "devices"
                    title: "登录设备"
                    subtitle: "查看当前登录的设备，可下线其他设备"
                    onTapped: settings.showDevices()
                }
                InfoTile {
                    objectName: "supportRow"
                    Layout.fillWidth: true
                    Layout.leftMargin: 12
                    Layout.rightMargin: 12
                    icon.name: "support"
                    title: "联系客服"
                    subtitle: settings.supportEmail
                    onTapped: settings.copySupportEmail()
                }
                InfoTile {
                    objectName: "websiteRow"
                    Layout.fillWidth: true
                    Layout.leftMargin: 12
                    Layout.rightMargin: 12
                    icon.name: "globe"
                    title: "官方网站"
                    subtitle: settings.websiteHost
                    onTapped: settings.openWebsite()
                }
                InfoTile {
                    objectName: "termsRow"
                    Layout.fillWidth: true
                    Layout.leftMargin: 12
                    Layout.rightMargin: 12
                    icon.name: "document"
                    title: "用户协议与隐私政策"
                    onTapped: settings.openTerms()
                }
                InfoTile {
                    objectName: "diagnosticsRow"
                    Layout.fillWidth: true
                    Layout.leftMargin: 12
                    Layout.rightMargin: 12
                    icon.name: "document"
                    title: "导出诊断信息"
                    subtitle: "日志与版本信息打包为一个文件，不含密码等隐私"
                    onTapped: settings.exportDiagnostics()
                }
            }
        }

        GhostButton {
            objectName: "logoutButton"
            Layout.fillWidth: true
            Layout.topMargin: 18
            implicitHeight: 42
            label: "退出登录"
            icon.name: "logout"
            tone: Theme.error
            onClicked: signOut.open()
        }

        Text {
            objectName: "settingsVersion"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 20
            text: settings.versionText
            color: Theme.faintText
            font.pixelSize: Theme.smallSize
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    Component {
        id: updateSpinner
        Spinner { objectName: "checkUpdateSpinner"; size: 16 }
    }

    DevicesDialog {
        controller: settings
    }
    SignOutDialog {
        id: signOut
        onAnswered: yes => settings.logoutConfirmed(yes)
    }
}
