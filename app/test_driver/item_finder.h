#pragma once
// What the test driver is asked about, found by objectName under one window: items through the
// visual tree first (list delegates and the popups' items have no QObject parent there), then any
// other object of the window (controllers, popups) through the object tree.
#include <QList>
#include <QRectF>
#include <QString>

class QObject;
class QQuickItem;
class QQuickWindow;

namespace kes {

class ItemFinder {
  public:
    explicit ItemFinder(QQuickWindow* window) : window_(window) {}

    // The first shown item of that name in tree order, else the first item of that name, else the
    // first other object of that name; only under `scope` when it is given. nullptr when none.
    QObject* find(const QString& name, QObject* scope = nullptr) const;
    // Every item under `scope` (the window's content when null), in tree order.
    QList<QQuickItem*> items(QQuickItem* scope = nullptr) const;

    // As a user sees it: an item that is visible with all its ancestors, not transparent, and
    // of which some part is inside the window and not cut away by an ancestor that clips (a
    // list's rows scrolled out of its view); another object when its "visible" property (a
    // popup's) is true or it has none.
    bool shown(const QObject* object) const;
    // The item's rectangle in window coordinates (logical pixels).
    static QRectF windowRect(const QQuickItem* item);
    // The part of it that can be seen: inside the window and every clipping ancestor.
    QRectF visibleRect(const QQuickItem* item) const;

  private:
    QQuickWindow* window_;
};

} // namespace kes
