#include "app/shell/line_filter.h"

#include "app/shell/line_model.h"

namespace kes {

namespace {
// A proxy's row count moves with every insertion, removal and reset of its rows.
void announceCount(QSortFilterProxyModel* proxy, void (*emitCount)(QSortFilterProxyModel*)) {
    const auto changed = [proxy, emitCount] { emitCount(proxy); };
    QObject::connect(proxy, &QAbstractItemModel::rowsInserted, proxy, changed);
    QObject::connect(proxy, &QAbstractItemModel::rowsRemoved, proxy, changed);
    QObject::connect(proxy, &QAbstractItemModel::modelReset, proxy, changed);
    QObject::connect(proxy, &QAbstractItemModel::layoutChanged, proxy, changed);
}
} // namespace

LineFilter::LineFilter(QObject* parent) : QSortFilterProxyModel(parent) {
    announceCount(this, [](QSortFilterProxyModel* p) { emit static_cast<LineFilter*>(p)->countChanged(); });
}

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

FirstRows::FirstRows(QObject* parent) : QSortFilterProxyModel(parent) {
    announceCount(this, [](QSortFilterProxyModel* p) { emit static_cast<FirstRows*>(p)->countChanged(); });
}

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
