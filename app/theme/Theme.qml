pragma Singleton
import QtQuick
import Kestrel

// The client's theme: the palette under its role names, the sizes and the animation times every
// screen shares. Each colour has a dark twin, drawn while the look is dark (Look: the user's
// choice of appearance, or the system's); the brand and gold gradients, amber, the flags and the
// text on the gradients are the same in both.
QtObject {
    // The dark look (light unless the appearance chosen says otherwise)
    readonly property bool dark: Look.dark

    // Palette
    readonly property color primary: dark ? "#6191F7" : "#2B6BF3"
    readonly property color brandStart: "#4A86FF"
    readonly property color brandEnd: "#2159E8"
    readonly property color success: dark ? "#2BC47D" : "#1FB26C"
    readonly property color connectedStart: dark ? "#1FA869" : "#35D08A"
    readonly property color connectedEnd: dark ? "#0F8453" : "#129E63"
    readonly property color amber: "#F0A020"
    readonly property color error: dark ? "#F0675E" : "#E8463C"
    readonly property color ink: dark ? "#E7ECF5" : "#171E2C"
    readonly property color secondaryText: dark ? "#A1ABBE" : "#8B94A7"
    readonly property color faintText: dark ? "#8C97AB" : "#AEB7C7"
    readonly property color bodyGrey: dark ? "#C2C9D6" : "#5A6478"
    readonly property color pageBackground: dark ? "#0E131D" : "#F2F6FD"
    readonly property color cardBorder: dark ? "#283347" : "#E9EFFA"
    readonly property color divider: dark ? "#212B3C" : "#F1F5FC"
    readonly property color tint: dark ? "#1A2A4A" : "#E9F1FF"
    readonly property color inputFill: dark ? "#111927" : "#F6F9FE"
    readonly property color goldStart: "#FFB020"
    readonly property color goldEnd: "#F08519"
    readonly property color textOnPrimary: "white"
    readonly property color surface: dark ? "#172030" : "white"

    // Colours of single controls
    readonly property color avatarGreyStart: dark ? "#5B6880" : "#B9C4D8"
    readonly property color avatarGreyEnd: dark ? "#46536A" : "#97A4BC"
    readonly property color barOff: dark ? "#344056" : "#DCE3EF"
    readonly property color flagNavy: "#2B4C9B"
    readonly property color flagJapanRed: "#E4322B"
    readonly property color flagGlobe: dark ? "#2A3D63" : "#D8E6FF"
    readonly property color loginTop: dark ? "#15213A" : "#E6F0FF"
    readonly property color loginBottom: dark ? "#0E131D" : "#F6FAFF"
    readonly property color shadow: dark ? "#000000" : "#2B4C9B" // drawn at a low alpha
    readonly property color toastFill: dark ? "#2A3447" : "#171E2C"
    readonly property color radioBorder: dark ? "#66728A" : "#C9D2E1"
    readonly property color accountCardFill: dark ? "#1A2436" : "#F5F9FF"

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
