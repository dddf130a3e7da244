import QtQuick
import QtQuick.Controls.Basic
import Kestrel

// The root of the client: a route stack that always holds exactly one screen, the login
// screen ("/login") or the signed-in frame ("/home"). Each is made fresh when its route is
// entered; entering a route removes every screen below it.
Item {
    id: app
    objectName: "kestrelApp"
    // Fixed at creation: the stored token decides unless the creator names a route.
    property string initialRoute: StartRoute.route
    readonly property var routes: ({ "/login": loginScreen, "/home": shellScreen })
    readonly property string currentRoute: stack.currentItem ? stack.currentItem.route : ""

    function go(route) {
        if (routes[route])
            stack.replace(null, routes[route], {}, StackView.Immediate)
    }

    StackView {
        id: stack
        objectName: "routeStack"
        anchors.fill: parent
    }
    Component.onCompleted: go(initialRoute)

    // In the tray whichever screen is shown; its menu acts on the signed-in frame's controller.
    TrayIcon {
        objectName: "trayIcon"
        shell: stack.currentItem && stack.currentItem.route === "/home" ? stack.currentItem.controller : null
        window: app.Window.window
    }

    Component {
        id: loginScreen
        LoginHost {
            readonly property string route: "/login"
            onSignedIn: app.go("/home")
        }
    }
    Component {
        id: shellScreen
        Shell {
            readonly property string route: "/home"
            onLoginRequired: app.go("/login")
        }
    }
}
