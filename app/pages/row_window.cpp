#include "app/pages/row_window.h"

#include "app/pages/row_runs.h"

#include <algorithm>
#include <cmath>

namespace kes {

RowWindow::RowWindow(QObject* parent) : QAbstractListModel(parent) {}

void RowWindow::setRows(GroupedLines* rows) {
    if (rows == rows_)
        return;
    if (rows_)
        disconnect(rows_, nullptr, this, nullptr);
    rows_ = rows;
    if (rows_) {
        connect(rows_, &QAbstractItemModel::modelReset, this, [this] {
            emit geometryChanged();
            arrange(true);
        });
        connect(rows_, &QAbstractItemModel::dataChanged, this, &RowWindow::onRowsChanged);
    }
    emit rowsChanged();
    emit geometryChanged();
    arrange(true);
}

void RowWindow::setHeadingHeight(qreal h) {
    if (h == headingHeight_ || h <= 0)
        return;
    headingHeight_ = h;
    emit geometryChanged();
    arrange(true);
}

void RowWindow::setLineHeight(qreal h) {
    if (h == lineHeight_ || h <= 0)
        return;
    lineHeight_ = h;
    emit geometryChanged();
    arrange(true);
}

void RowWindow::setTop(qreal y) {
    if (y == top_)
        return;
    top_ = y;
    emit spanChanged();
    arrange(false);
}

void RowWindow::setViewHeight(qreal h) {
    if (h == viewHeight_)
        return;
    viewHeight_ = h;
    emit spanChanged();
    arrange(false);
}

// Rows before the heading of group g: g headings and the lines of the groups before it.
qreal RowWindow::headingY(int group) const {
    const int row = rows_->headingRows()[static_cast<size_t>(group)];
    return group * headingHeight_ + (row - group) * lineHeight_;
}

int RowWindow::groupOfRow(int row) const {
    const std::vector<int>& headings = rows_->headingRows();
    return static_cast<int>(std::upper_bound(headings.begin(), headings.end(), row) - headings.begin()) - 1;
}

qreal RowWindow::contentHeight() const {
    if (!rows_)
        return 0;
    const int groups = static_cast<int>(rows_->headingRows().size());
    return groups * headingHeight_ + (rows_->count() - groups) * lineHeight_;
}

qreal RowWindow::yOf(int row) const {
    if (!rows_ || row < 0 || row >= rows_->count())
        return 0;
    const int g = groupOfRow(row);
    const int heading = rows_->headingRows()[static_cast<size_t>(g)];
    return row == heading ? headingY(g) : headingY(g) + headingHeight_ + (row - heading - 1) * lineHeight_;
}

int RowWindow::rowAt(qreal y) const {
    if (!rows_ || rows_->count() == 0)
        return -1;
    const std::vector<int>& headings = rows_->headingRows();
    // the last group whose heading starts at or above y
    int lo = 0;
    int hi = static_cast<int>(headings.size()) - 1;
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (headingY(mid) <= y)
            lo = mid;
        else
            hi = mid - 1;
    }
    const int g = lo;
    const int heading = headings[static_cast<size_t>(g)];
    const int lastOfGroup = g + 1 < static_cast<int>(headings.size())
                                ? headings[static_cast<size_t>(g) + 1] - 1
                                : rows_->count() - 1;
    const qreal below = y - headingY(g) - headingHeight_;
    if (below < 0)
        return heading;
    return std::min(lastOfGroup, heading + 1 + static_cast<int>(std::floor(below / lineHeight_)));
}

void RowWindow::arrange(bool all) {
    // Enough held for the most rows the span can reach into: every heading is followed by a
    // line, so no stretch is denser than headings and lines taking turns; one more at each end
    // for the rows it cuts.
    // No more than there are rows: a short list makes no idle delegates.
    const qreal span = std::max<qreal>(0, viewHeight_);
    const qreal densest = std::min(lineHeight_, (headingHeight_ + lineHeight_) / 2);
    const int wanted = std::min(static_cast<int>(std::ceil(span / densest)) + 2, rows_ ? rows_->count() : 0);
    if (wanted != slotCount()) {
        if (wanted > slotCount()) {
            beginInsertRows({}, slotCount(), wanted - 1);
            slotRow_.resize(static_cast<size_t>(wanted), -1);
            endInsertRows();
        } else {
            beginRemoveRows({}, wanted, slotCount() - 1);
            slotRow_.resize(static_cast<size_t>(wanted));
            endRemoveRows();
        }
        all = true; // every row falls to another slot now
    }

    int first = 0;
    int last = -1;
    const qreal height = contentHeight();
    const qreal bottom = top_ + span;
    if (rows_ && rows_->count() > 0 && bottom > 0 && top_ < height && span > 0) {
        first = rowAt(std::max<qreal>(0, top_));
        last = rowAt(std::min(bottom, height) - 0.5);
        last = std::min(last, first + slotCount() - 1);
    }
    first_ = first;
    last_ = last;

    std::vector<int> changed;
    for (int s = 0; s < slotCount(); ++s) {
        int row = -1;
        if (last >= first) {
            // the row of [first, last] that is s modulo the slot count
            const int k = slotCount();
            const int candidate = first + ((s - first % k) + k) % k;
            if (candidate <= last)
                row = candidate;
        }
        if (all || row != slotRow_[static_cast<size_t>(s)]) {
            slotRow_[static_cast<size_t>(s)] = row;
            changed.push_back(s);
        }
    }
    if (changed.empty())
        return;
    emitRuns(changed, {});
    emit arranged();
}

void RowWindow::onRowsChanged(const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
    if (slotCount() == 0 || last_ < first_)
        return;
    std::vector<int> held;
    const int lo = std::max(from.row(), first_);
    const int hi = std::min(to.row(), last_);
    for (int row = lo; row <= hi; ++row)
        held.push_back(row % slotCount());
    emitRuns(held, roles);
}

void RowWindow::emitRuns(std::vector<int>& held, const QList<int>& roles) {
    forEachRun(held, [&](int first, int last) { emit dataChanged(index(first), index(last), roles); });
}

int RowWindow::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : slotCount();
}

QHash<int, QByteArray> RowWindow::roleNames() const {
    QHash<int, QByteArray> names = GroupedLines::roles();
    names.insert(RowYRole, "rowY");
    names.insert(FilledRole, "filled");
    names.insert(RowRole, "row");
    return names;
}

QVariant RowWindow::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const int row = slotRow_[static_cast<size_t>(index.row())];
    switch (role) {
    case RowYRole:
        return row < 0 ? 0.0 : yOf(row);
    case FilledRole:
        return row >= 0;
    case RowRole:
        return row;
    default:
        break;
    }
    if (row >= 0 && rows_)
        return rows_->index(row).data(role);
    return GroupedLines::emptyValue(role);
}

} // namespace kes
