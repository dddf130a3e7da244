#include "app/pages/reading_order.h"

#include <QQuickItem>
#include <algorithm>

namespace kes {

void ReadingOrder::arrange(QQuickItem* container) const {
    if (!container)
        return;
    QList<QQuickItem*> children = container->childItems();
    QList<QQuickItem*> sorted = children;
    std::stable_sort(sorted.begin(), sorted.end(), [](const QQuickItem* a, const QQuickItem* b) {
        return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
    });
    if (sorted == children)
        return;
    // Each in turn to its place: only those out of place move.
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        if (children[i] == sorted[i])
            continue;
        if (i == 0)
            sorted[0]->stackBefore(children[0]);
        else
            sorted[i]->stackAfter(sorted[i - 1]);
        children = container->childItems();
    }
}

} // namespace kes
