#pragma once
// The rows of GroupedLines that a scrolled view shows, placed exactly: a heading row is
// `headingHeight` tall and a line row `lineHeight`, so every row's place, and the whole height,
// follow from the model alone, and the view never estimates. The window holds a few slots, one
// delegate each, and hands each slot the row that falls to it (row modulo slot count), so a
// scroll step gives new rows to the slots that scrolled out and a far jump rebinds the slots
// without creating anything.
#include "app/pages/grouped_lines.h"

#include <QAbstractListModel>
#include <QPointer>
#include <vector>

#include <QtQml/qqml.h>

namespace kes {

class RowWindow : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kes::GroupedLines* rows READ rows WRITE setRows NOTIFY rowsChanged FINAL)
    Q_PROPERTY(qreal headingHeight READ headingHeight WRITE setHeadingHeight NOTIFY geometryChanged FINAL)
    Q_PROPERTY(qreal lineHeight READ lineHeight WRITE setLineHeight NOTIFY geometryChanged FINAL)
    // The stretch of the rows to fill: `viewHeight` from `top`, measured from the top of the
    // first row; rows that reach into it are given slots. The number of slots follows the
    // height alone, so a jump (a new top) never makes or drops a delegate.
    Q_PROPERTY(qreal top READ top WRITE setTop NOTIFY spanChanged FINAL)
    Q_PROPERTY(qreal viewHeight READ viewHeight WRITE setViewHeight NOTIFY spanChanged FINAL)
    Q_PROPERTY(qreal contentHeight READ contentHeight NOTIFY geometryChanged FINAL)
  public:
    enum Role {
        RowYRole = GroupedLines::GroupCountRole + 1, // "rowY": the top of the slot's row
        FilledRole,                                  // "filled": the slot holds a row
        RowRole,                                     // "row": the row it holds, -1 when none
    };

    explicit RowWindow(QObject* parent = nullptr);

    GroupedLines* rows() const { return rows_; }
    void setRows(GroupedLines* rows);
    qreal headingHeight() const { return headingHeight_; }
    void setHeadingHeight(qreal h);
    qreal lineHeight() const { return lineHeight_; }
    void setLineHeight(qreal h);
    qreal top() const { return top_; }
    void setTop(qreal y);
    qreal viewHeight() const { return viewHeight_; }
    void setViewHeight(qreal h);
    qreal contentHeight() const;

    // The top of a row, and the row at a height (the last row below the end, -1 with no rows).
    Q_INVOKABLE qreal yOf(int row) const;
    Q_INVOKABLE int rowAt(qreal y) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

  signals:
    void rowsChanged();
    void geometryChanged();
    void spanChanged();
    // Slots were given other rows (after any dataChanged of theirs).
    void arranged();

  private:
    int slotCount() const { return static_cast<int>(slotRow_.size()); }
    // Gives every slot the row that falls to it in the current span; `all` announces every
    // slot, as when the rows themselves were replaced.
    void arrange(bool all);
    void onRowsChanged(const QModelIndex& from, const QModelIndex& to, const QList<int>& roles);
    void emitRuns(std::vector<int>& held, const QList<int>& roles);
    int groupOfRow(int row) const;
    qreal headingY(int group) const;

    QPointer<GroupedLines> rows_;
    qreal headingHeight_ = 40;
    qreal lineHeight_ = 71;
    qreal top_ = 0;
    qreal viewHeight_ = 0;
    std::vector<int> slotRow_; // the row of each slot, -1 when it holds none
    int first_ = 0;            // the rows held: first_ .. last_ (none when last_ < first_)
    int last_ = -1;
};

} // namespace kes
