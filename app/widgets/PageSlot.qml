import QtQuick

// A page of the frame, made when it is first shown or, for the others, in the background once
// the frame has drawn its first picture (so the first picture waits for one page only), and
// kept from then on.
Loader {
    id: slot
    property bool shown: false
    property bool soon: false
    active: false
    asynchronous: !shown
    visible: shown
    onShownChanged: if (shown) active = true
    onSoonChanged: if (soon) active = true
    Component.onCompleted: if (shown || soon) active = true
}
