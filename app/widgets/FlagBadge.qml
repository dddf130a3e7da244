import QtQuick
import Kestrel

// A line's badge, chosen from its id: Hong Kong, the United States, Japan, or a globe.
Rectangle {
    id: badge
    property string lineId
    property int size: 34
    readonly property string kind: ViewRules.flagKind(lineId)
    width: size
    height: size
    implicitWidth: size
    implicitHeight: size
    radius: size * 0.26
    clip: true
    border.width: 1
    border.color: Theme.alpha(Theme.ink, 0.08)
    color: kind === "hk" ? Theme.error : kind === "us" ? Theme.flagNavy
         : kind === "jp" ? Theme.flagWhite : Theme.flagGlobe

    BauhiniaPainter {
        anchors.fill: parent
        visible: badge.kind === "hk"
    }
    Icon {
        anchors.centerIn: parent
        visible: badge.kind === "us" || badge.kind === "globe"
        glyph: badge.kind === "us" ? "star" : "globe"
        size: badge.size * 0.6
        color: badge.kind === "us" ? Theme.flagWhite : Theme.primary
    }
    Rectangle {
        anchors.centerIn: parent
        visible: badge.kind === "jp"
        width: badge.size * 0.44
        height: width
        radius: width / 2
        color: Theme.flagJapanRed
    }
}
