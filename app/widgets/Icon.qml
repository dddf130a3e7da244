import QtQuick
import QtQuick.Controls.impl
import Kestrel

// One glyph of the theme's icon set, in any colour.
IconImage {
    property string glyph
    property int size: 18
    source: glyph ? Theme.icon(glyph) : ""
    sourceSize.width: size
    sourceSize.height: size
    width: size
    height: size
    color: Theme.ink
}
