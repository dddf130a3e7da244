#pragma once
// The children of a view's row container in the order they stand on screen. Screen readers
// walk an item's children in the order they were stacked, and a view that hands its row
// delegates new rows as it scrolls leaves them in any order; this puts them back, top to
// bottom, after every such change.
#include <QObject>
#include <QQuickItem>
#include <QtQml/qqml.h>

namespace kes {

class ReadingOrder : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
  public:
    using QObject::QObject;

    // Restacks the children of `container` by their y, then x; those already in order stay.
    Q_INVOKABLE void arrange(QQuickItem* container) const;
};

} // namespace kes
