import QtQuick
import QtQuick.Controls.Basic
import Kestrel

// A thin progress bar: brand blue on a pale blue track, 8 high with round ends; a running
// stripe while the amount is unknown.
ProgressBar {
    id: bar
    implicitHeight: 8
    from: 0
    to: 1
    background: Rectangle { radius: Theme.trackRadius; color: Theme.tint }
    contentItem: Item {
        clip: true
        Rectangle {
            visible: !bar.indeterminate
            width: bar.visualPosition * parent.width
            height: parent.height
            radius: Theme.trackRadius
            color: Theme.primary
        }
        Rectangle { // the running stripe of an unknown amount
            visible: bar.indeterminate
            width: parent.width * 0.3
            height: parent.height
            radius: Theme.trackRadius
            color: Theme.primary
            XAnimator on x {
                from: -bar.width * 0.3; to: bar.width
                duration: 1100; loops: Animation.Infinite
                running: bar.indeterminate && bar.visible
            }
        }
    }
}
