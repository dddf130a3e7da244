import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestrel

// The login and registration screen. Its state and every decision are the controller's;
// success asks the root for the signed-in frame.
Rectangle {
    id: screen
    objectName: "loginScreen"
    signal signedIn()

    gradient: Gradient {
        GradientStop { position: 0; color: Theme.loginTop }
        GradientStop { position: 1; color: Theme.loginBottom }
    }

    LoginController {
        id: login
        objectName: "loginController"
        onSucceeded: screen.signedIn()
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight + 48)
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: Math.min(380, scroller.width - 32)
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(24, (scroller.height - implicitHeight) / 2)
            spacing: 0

            BrandMark { size: 52; Layout.alignment: Qt.AlignHCenter }
            Text {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 14
                text: "红隼加速器"
                color: Theme.ink
                font.pixelSize: Theme.displaySize
                font.bold: true
                font.letterSpacing: 0.3
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 6
                text: "安全 · 稳定 · 极速的全球网络"
                color: Theme.secondaryText
                font.pixelSize: Theme.bodySize
            }

            SoftCard {
                Layout.fillWidth: true
                Layout.topMargin: 24
                implicitHeight: form.implicitHeight + 2 * inset
                inset: 22
                radius: Theme.dialogRadius
                shadowLevel: 2

                ColumnLayout {
                    id: form
                    width: parent.width
                    spacing: 12

                    Text {
                        objectName: "loginHeading"
                        text: login.heading
                        color: Theme.ink
                        font.pixelSize: Theme.titleSize
                        font.weight: Font.DemiBold
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    InputField {
                        objectName: "emailField"
                        Layout.fillWidth: true
                        icon: "at"
                        placeholderText: "邮箱地址"
                        inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                        onTextChanged: login.email = text
                        onAccepted: passwordField.forceActiveFocus(Qt.TabFocusReason)
                    }
                    InputField {
                        id: passwordField
                        objectName: "passwordField"
                        Layout.fillWidth: true
                        icon: "lock"
                        placeholderText: "密码"
                        echoMode: TextInput.Password
                        passwordCharacter: "•"
                        onTextChanged: login.password = text
                        onAccepted: login.registerMode ? codeField.forceActiveFocus(Qt.TabFocusReason) : login.submit()
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        visible: login.registerMode
                        spacing: 8
                        InputField {
                            id: codeField
                            objectName: "codeField"
                            Layout.fillWidth: true
                            icon: "verified"
                            placeholderText: "邮箱验证码"
                            inputMethodHints: Qt.ImhDigitsOnly
                            onTextChanged: login.code = text
                        onAccepted: inviteField.forceActiveFocus(Qt.TabFocusReason)
                        }
                        Pressable {
                            id: sendCode
                            objectName: "sendCodeButton"
                            implicitWidth: 96
                            implicitHeight: 46
                            radius: Theme.buttonRadius
                            color: Theme.tint
                            // off, and read as off, while the countdown runs
                            enabled: login.sendCodeEnabled
                            opacity: enabled ? 1 : 0.6
                            text: login.sendCodeText
                            onClicked: login.sendCode()
                            Text {
                                anchors.centerIn: parent
                                text: login.sendCodeText
                                color: Theme.primary
                                font.pixelSize: Theme.smallSize
                                font.weight: Font.DemiBold
                            }
                        }
                    }
                    InputField {
                        id: inviteField
                        objectName: "inviteField"
                        Layout.fillWidth: true
                        visible: login.registerMode
                        icon: "gift"
                        placeholderText: "邀请码（选填）"
                        onTextChanged: login.invite = text
                        onAccepted: login.submit()
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        visible: login.error !== ""
                        spacing: 6
                        Icon {
                            Layout.alignment: Qt.AlignTop
                            Layout.topMargin: 1
                            glyph: "error"
                            size: 14
                            color: Theme.error
                        }
                        Text {
                            objectName: "loginError"
                            Layout.fillWidth: true
                            text: login.error
                            color: Theme.error
                            font.pixelSize: Theme.smallSize
                            wrapMode: Text.Wrap
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                    GradButton {
                        objectName: "submitButton"
                        Layout.fillWidth: true
                        Layout.topMargin: 4
                        implicitHeight: 46
                        label: login.submitText
                        loading: login.submitting
                        onClicked: login.submit()
                    }
                    Pressable {
                        id: modeSwitch
                        objectName: "modeSwitch"
                        Layout.alignment: Qt.AlignHCenter
                        implicitWidth: switchLabel.implicitWidth
                        implicitHeight: switchLabel.implicitHeight
                        radius: Theme.badgeRadius
                        text: login.switchText
                        onClicked: login.toggleMode()
                        Text {
                            id: switchLabel
                            anchors.centerIn: parent
                            text: modeSwitch.text
                            color: Theme.primary
                        font.pixelSize: Theme.smallSize
                            font.weight: Font.Medium
                        }
                    }
                }
            }
            Text {
                objectName: "loginFooter"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 18
                text: login.footer
                color: Theme.faintText
                font.pixelSize: Theme.smallSize
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
