import QtQuick
import Kestrel

// A page's title bar: a back arrow at the left when there is somewhere to go back to, the
// title centred, and a slot for a trailing control at the right.
Item {
    id: header
    property string title
    property bool canGoBack: false
    property Component trailing: null
    signal back()

    implicitHeight: 54

    Pressable {
        id: backButton
        objectName: "headerBack"
        visible: header.canGoBack
        anchors.left: parent.left
        anchors.leftMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        width: 34
        height: 34
        radius: Theme.buttonRadius
        color: pressed ? Theme.tint : "transparent"
        Accessible.name: "返回"
        onClicked: header.back()
        Icon { anchors.centerIn: parent; glyph: "back"; size: 19; color: Theme.ink }
    }
    Text {
        objectName: "headerTitle"
        anchors.centerIn: parent
        text: header.title
        color: Theme.ink
        font.pixelSize: Theme.headingSize
        font.weight: Font.DemiBold
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Loader {
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        sourceComponent: header.trailing
    }
}
