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
    // The route whose screen the stack shows.
    property string currentRoute: ""

    function go(route) {
        if (!routes[route])
            return
        stack.replace(null, routes[route], {}, StackView.Immediate)
        currentRoute = route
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
        shell: app.currentRoute === "/home" && stack.currentItem ? (stack.currentItem as Shell).controller : null
        window: app.Window.window
    }

    // The components below use the file's ids, which are in scope; Qt 6.4's qmllint cannot
    // see that (6.5's `pragma ComponentBehavior: Bound` would say it), hence its marks.

    Component {
        id: loginScreen
        LoginHost {
            onSignedIn: app.go("/home") // qmllint disable unqualified
        }
    }
    Component {
        id: shellScreen
        Shell {
            onLoginRequired: app.go("/login") // qmllint disable unqualified
        }
    }
}
