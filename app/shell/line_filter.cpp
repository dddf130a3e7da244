#include "app/shell/line_filter.h"

#include "app/shell/line_model.h"

namespace kes {

// The row count moves with every insertion, removal and reset of the rows.
CountedRows::CountedRows(QObject* parent) : QSortFilterProxyModel(parent) {
    for (const auto moved : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(this, moved, this, &CountedRows::countChanged);
    connect(this, &QAbstractItemModel::modelReset, this, &CountedRows::countChanged);
    connect(this, &QAbstractItemModel::layoutChanged, this, &CountedRows::countChanged);
}

LineFilter::LineFilter(QObject* parent) : CountedRows(parent) {}

void LineFilter::setGroup(const QString& group) {
    if (group == group_)
        return;
    group_ = group;
    invalidateRowsFilter();
    emit groupChanged();
}

bool LineFilter::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    const QModelIndex i = sourceModel()->index(sourceRow, 0, sourceParent);
    if (!i.data(LineModel::VisibleRole).toBool())
        return false;
    return group_.isEmpty() || i.data(LineModel::GroupRole).toString() == group_;
}

FirstRows::FirstRows(QObject* parent) : CountedRows(parent) {}

void FirstRows::setLimit(int limit) {
    if (limit == limit_)
        return;
    limit_ = limit;
    invalidateRowsFilter();
    emit limitChanged();
}

bool FirstRows::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    return sourceRow < limit_;
}

} // namespace kes
