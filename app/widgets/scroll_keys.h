#pragma once
// Where a scrolled page goes for a key: Home to the top, End to the end, Page Up and Page Down
// by the height of the view less one line's worth of overlap, never past either end.
#include <optional>

namespace kes {

struct ScrollState {
    double contentY = 0;
    double viewHeight = 0;
    double contentHeight = 0;
};

// The overlap that Page Up and Page Down keep in view, so the reader finds their place.
constexpr double kPageOverlap = 40;

// The new top for `key` (a Qt::Key), or nothing for a key that does not scroll.
std::optional<double> keyScrollTarget(int key, const ScrollState& s);

} // namespace kes
