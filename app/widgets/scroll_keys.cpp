#include "app/widgets/scroll_keys.h"

#include <Qt>
#include <algorithm>

namespace kes {

std::optional<double> keyScrollTarget(int key, const ScrollState& s) {
    const double end = std::max(0.0, s.contentHeight - s.viewHeight);
    const double page = std::max(0.0, s.viewHeight - kPageOverlap);
    switch (key) {
    case Qt::Key_Home:
        return 0.0;
    case Qt::Key_End:
        return end;
    case Qt::Key_PageUp:
        return std::clamp(s.contentY - page, 0.0, end);
    case Qt::Key_PageDown:
        return std::clamp(s.contentY + page, 0.0, end);
    default:
        return std::nullopt;
    }
}

} // namespace kes
