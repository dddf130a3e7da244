#include "app/widgets/button_accessibility.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QQuickItem>

namespace kes {

namespace {

// Qt's own interface for the item, asked while this factory stands aside.
bool standingAside = false;

class ButtonInterface : public QAccessibleInterface {
  public:
    ButtonInterface(QQuickItem* item, QAccessibleInterface* qt) : item_(item), qt_(qt) {}

    bool isValid() const override { return item_ && qt_->isValid(); }
    QObject* object() const override { return item_; }
    QWindow* window() const override { return qt_->window(); }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override {
        return qt_->relations(match);
    }
    QAccessibleInterface* focusChild() const override { return qt_->focusChild(); }
    QAccessibleInterface* childAt(int x, int y) const override { return qt_->childAt(x, y); }
    QAccessibleInterface* parent() const override { return qt_->parent(); }
    QAccessibleInterface* child(int index) const override { return qt_->child(index); }
    int childCount() const override { return qt_->childCount(); }
    int indexOfChild(const QAccessibleInterface* child) const override { return qt_->indexOfChild(child); }
    QString text(QAccessible::Text t) const override { return qt_->text(t); }
    void setText(QAccessible::Text t, const QString& text) override { qt_->setText(t, text); }
    QRect rect() const override { return qt_->rect(); }
    QAccessible::Role role() const override { return qt_->role(); }
    QAccessible::State state() const override {
        QAccessible::State s = qt_->state();
        if (item_ && !item_->isEnabled()) {
            s.disabled = true;
            s.focusable = false;
        }
        return s;
    }
    QColor foregroundColor() const override { return qt_->foregroundColor(); }
    QColor backgroundColor() const override { return qt_->backgroundColor(); }
    void* interface_cast(QAccessible::InterfaceType t) override { return qt_->interface_cast(t); }

  private:
    QQuickItem* item_;
    QAccessibleInterface* qt_; // the cache owns it
};

QAccessibleInterface* buttonFactory(const QString& className, QObject* object) {
    if (standingAside || className != QLatin1String("QQuickAbstractButton"))
        return nullptr;
    auto* item = qobject_cast<QQuickItem*>(object);
    if (!item)
        return nullptr;
    standingAside = true;
    QAccessibleInterface* qt = QAccessible::queryAccessibleInterface(object);
    standingAside = false;
    return qt ? new ButtonInterface(item, qt) : nullptr;
}

} // namespace

void installButtonAccessibility() {
    QAccessible::installFactory(buttonFactory);
}

} // namespace kes
