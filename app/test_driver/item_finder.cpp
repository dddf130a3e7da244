#include "app/test_driver/item_finder.h"

#include <QQuickItem>
#include <QQuickWindow>

namespace kes {

namespace {

void collect(QQuickItem* from, QList<QQuickItem*>& out) {
    out.append(from);
    for (QQuickItem* child : from->childItems())
        collect(child, out);
}

bool opaqueChain(const QQuickItem* item) {
    for (; item; item = item->parentItem())
        if (item->opacity() <= 0)
            return false;
    return true;
}

bool inside(const QObject* object, const QObject* scope) {
    for (; object; object = object->parent())
        if (object == scope)
            return true;
    return false;
}

} // namespace

QList<QQuickItem*> ItemFinder::items(QQuickItem* scope) const {
    QList<QQuickItem*> out;
    if (QQuickItem* from = scope ? scope : window_->contentItem())
        collect(from, out);
    return out;
}

QObject* ItemFinder::find(const QString& name, QObject* scope) const {
    if (name.isEmpty())
        return nullptr;
    QQuickItem* scopeItem = qobject_cast<QQuickItem*>(scope);
    QQuickItem* first = nullptr;
    if (!scope || scopeItem)
        for (QQuickItem* item : items(scopeItem)) {
            if (item->objectName() != name)
                continue;
            if (shown(item))
                return item;
            if (!first)
                first = item;
        }
    if (first)
        return first;
    QObject* root = scope ? scope : static_cast<QObject*>(window_);
    const QList<QObject*> objects = root->findChildren<QObject*>(name);
    for (QObject* o : objects)
        if (!scope || inside(o, scope))
            return o;
    return nullptr;
}

bool ItemFinder::shown(const QObject* object) const {
    if (!object)
        return false;
    if (const auto* item = qobject_cast<const QQuickItem*>(object)) {
        if (item->window() != window_ || !item->isVisible() || !opaqueChain(item))
            return false;
        return !visibleRect(item).isEmpty();
    }
    const QVariant visible = object->property("visible");
    return !visible.isValid() || visible.toBool();
}

QRectF ItemFinder::windowRect(const QQuickItem* item) {
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
}

QRectF ItemFinder::visibleRect(const QQuickItem* item) const {
    QRectF rect = windowRect(item).intersected(QRectF(QPointF(0, 0), QSizeF(window_->size())));
    for (const QQuickItem* above = item->parentItem(); above && !rect.isEmpty(); above = above->parentItem())
        if (above->clip())
            rect = rect.intersected(windowRect(above));
    return rect;
}

} // namespace kes
