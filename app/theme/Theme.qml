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
    readonly property color flagWhite: "white"
    readonly property color loginTop: dark ? "#15213A" : "#E6F0FF"
    readonly property color loginBottom: dark ? "#0E131D" : "#F6FAFF"
    readonly property color shadow: dark ? "#000000" : "#2B4C9B" // drawn at a low alpha
    // The keyboard focus ring: a deep blue line (a light one in the dark look) with a halo of the
    // surface inside it, so that it stands out on cards, on the page and on the gradients alike.
    readonly property color focusRing: dark ? "#8DB2FF" : "#0B3FB8"
    readonly property color toastFill: dark ? "#2A3447" : "#171E2C"
    readonly property color radioBorder: dark ? "#66728A" : "#C9D2E1"
    readonly property color accountCardFill: dark ? "#1A2436" : "#F5F9FF"

    // Type: one size per role
    readonly property int tagSize: 9        // the badges on cards
    readonly property int microSize: 10     // the invite page's rule numbers
    readonly property int captionSize: 11   // secondary lines in dense places
    readonly property int smallSize: 12     // subtitles, hints, footnotes
    readonly property int bodySize: 13
    readonly property int emphasisSize: 14  // names and first lines
    readonly property int titleSize: 15
    readonly property int headingSize: 16   // the page header and the dialogs' titles
    readonly property int statSize: 17      // the figures of the stat cards
    readonly property int figureSize: 18    // the invite page's figures
    readonly property int displaySize: 21   // the login title, the invite code
    readonly property int priceSize: 24

    // Corners (round shapes take half their height instead)
    readonly property real signalBarRadius: 1.5
    readonly property int badgeRadius: 4    // the notices' "new" badge
    readonly property int tagRadius: 5      // plan tags, the rules' numbers
    readonly property int trackRadius: 6    // progress tracks
    readonly property int controlRadius: 8  // text buttons, the copy chip
    readonly property int buttonRadius: 10  // icon buttons, nav items, rows, toasts
    readonly property int iconTileRadius: 11 // the 40 wide gradient squares
    readonly property int fieldRadius: 12   // fields, main buttons, boxes inside cards
    readonly property int dialogRadius: 18  // dialogs and the login card
    readonly property int heroRadius: 20    // the home page's connection card

    // Motion
    readonly property int quick: 150      // selection, fades, hover
    readonly property int coreChange: 220 // the connect button's core

    // Layout
    readonly property int wideFrom: 780
    readonly property int sideBarWidth: 250
    readonly property int bottomBarHeight: 58
    readonly property int contentMaxWidth: 660
    readonly property int cardRadius: 14
    // The scrolling pages' column: side margins, top and bottom room.
    readonly property int pageMargin: 16
    readonly property int loosePageMargin: 18
    readonly property int pageTop: 16
    readonly property int bannerPageTop: 4  // a page that opens with a banner
    readonly property int listPageTop: 8    // a page that is a list of cards
    readonly property int pageBottom: 24
    readonly property int longPageBottom: 28
    readonly property int scrollBarWidth: 4

    // A colour at an alpha (hover, press and selection feedback, faint borders).
    function alpha(c, a) { return Qt.rgba(c.r, c.g, c.b, a) }
    // A colour at an alpha laid over the surface, as one opaque colour: a fill that reads the
    // same on any background.
    function tintOf(c, a) { return Qt.tint(surface, alpha(c, a)) }

    // An icon of the set under theme/icons.
    function icon(name) { return "qrc:/Kestrel/theme/icons/" + name + ".svg" }
}
