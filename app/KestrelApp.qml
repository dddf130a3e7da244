import QtQuick

// The root of the client: the login screen or the signed-in frame. The routes come with the
// screens.
Item {
    objectName: "kestrelApp"
}
