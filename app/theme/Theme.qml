pragma Singleton
import QtQuick

// The one light theme of the client: the palette under its role names, the sizes and the
// animation times every screen shares.
QtObject {
    // Palette
    readonly property color primary: "#2B6BF3"
    readonly property color brandStart: "#4A86FF"
    readonly property color brandEnd: "#2159E8"
    readonly property color success: "#1FB26C"
    readonly property color connectedStart: "#35D08A"
    readonly property color connectedEnd: "#129E63"
    readonly property color amber: "#F0A020"
    readonly property color error: "#E8463C"
    readonly property color ink: "#171E2C"
    readonly property color secondaryText: "#8B94A7"
    readonly property color faintText: "#AEB7C7"
    readonly property color bodyGrey: "#5A6478"
    readonly property color pageBackground: "#F2F6FD"
    readonly property color cardBorder: "#E9EFFA"
    readonly property color divider: "#F1F5FC"
    readonly property color tint: "#E9F1FF"
    readonly property color inputFill: "#F6F9FE"
    readonly property color goldStart: "#FFB020"
    readonly property color goldEnd: "#F08519"
    readonly property color textOnPrimary: "white"
    readonly property color surface: "white"

    // Colours of single controls
    readonly property color avatarGreyStart: "#B9C4D8"
    readonly property color avatarGreyEnd: "#97A4BC"
    readonly property color barOff: "#DCE3EF"
    readonly property color flagNavy: "#2B4C9B"
    readonly property color flagJapanRed: "#E4322B"
    readonly property color flagGlobe: "#D8E6FF"
    readonly property color loginTop: "#E6F0FF"
    readonly property color loginBottom: "#F6FAFF"
    readonly property color shadow: "#2B4C9B" // drawn at a low alpha
    // The keyboard focus ring: a deep blue line with a white halo inside it, so that it stands
    // out on white, on the page's blue-grey and on the brand and connected gradients alike.
    readonly property color focusRing: "#0B3FB8"

    // Type
    readonly property int bodySize: 13
    readonly property int smallSize: 12
    readonly property int titleSize: 15

    // Motion
    readonly property int quick: 150      // selection, fades, hover
    readonly property int coreChange: 220 // the connect button's core

    // Layout
    readonly property int wideFrom: 780
    readonly property int sideBarWidth: 250
    readonly property int bottomBarHeight: 58
    readonly property int contentMaxWidth: 660
    readonly property int cardRadius: 14

    // An icon of the set under theme/icons.
    function icon(name) { return "qrc:/Kestrel/theme/icons/" + name + ".svg" }
}
