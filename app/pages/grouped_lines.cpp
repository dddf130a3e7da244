#include "app/pages/grouped_lines.h"

#include "app/shell/line_model.h"

namespace kes {

GroupedLines::GroupedLines(QObject* parent) : QSortFilterProxyModel(parent) {
    // Measurements change rows in place; only a new list (a reset) can regroup.
    setDynamicSortFilter(false);
}

void GroupedLines::setLines(LineModel* lines) {
    if (lines == lines_)
        return;
    if (lines_)
        disconnect(lines_, nullptr, this, nullptr);
    lines_ = lines;
    if (lines_) {
        connect(lines_, &QAbstractItemModel::modelAboutToBeReset, this, [this] { rank_.clear(); });
        connect(lines_, &QAbstractItemModel::modelReset, this, [this] {
            rankGroups();
            invalidate();
            sort(0);
        });
    }
    rankGroups();
    setSourceModel(lines_);
    sort(0);
    emit linesChanged();
}

void GroupedLines::rankGroups() {
    rank_.clear();
    count_.clear();
    if (!lines_)
        return;
    for (int row = 0; row < lines_->rowCount(); ++row) {
        const QModelIndex i = lines_->index(row);
        if (!i.data(LineModel::VisibleRole).toBool())
            continue;
        const QString group = i.data(LineModel::GroupRole).toString();
        rank_.insert(group, rank_.value(group, static_cast<int>(rank_.size())));
        ++count_[group];
    }
}

int GroupedLines::countOf(const QString& group) const {
    return count_.value(group);
}

bool GroupedLines::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const {
    return sourceModel()->index(sourceRow, 0, sourceParent).data(LineModel::VisibleRole).toBool();
}

bool GroupedLines::lessThan(const QModelIndex& left, const QModelIndex& right) const {
    const int l = rank_.value(left.data(LineModel::GroupRole).toString());
    const int r = rank_.value(right.data(LineModel::GroupRole).toString());
    return l != r ? l < r : left.row() < right.row();
}

} // namespace kes
