#include "app/pages/grouped_lines.h"

#include "app/pages/row_runs.h"

namespace kes {

GroupedLines::GroupedLines(QObject* parent) : QAbstractListModel(parent) {}

void GroupedLines::setLines(LineModel* lines) {
    if (lines == lines_)
        return;
    if (lines_)
        disconnect(lines_, nullptr, this, nullptr);
    lines_ = lines;
    if (lines_) {
        connect(lines_, &QAbstractItemModel::modelReset, this, &GroupedLines::regroup);
        connect(lines_, &QAbstractItemModel::dataChanged, this, &GroupedLines::onLinesChanged);
        // The lines only ever reset or change in place; anything else regroups all the same.
        connect(lines_, &QAbstractItemModel::rowsInserted, this, &GroupedLines::regroup);
        connect(lines_, &QAbstractItemModel::rowsRemoved, this, &GroupedLines::regroup);
        connect(lines_, &QAbstractItemModel::rowsMoved, this, &GroupedLines::regroup);
        connect(lines_, &QAbstractItemModel::layoutChanged, this, &GroupedLines::regroup);
    }
    regroup();
    emit linesChanged();
}

void GroupedLines::regroup() {
    const int before = count();
    beginResetModel();
    // Let go of the old rows' memory, not only of their contents: a list of many lines
    // followed by a short one should not keep the long one's room.
    std::vector<Group>().swap(groups_);
    std::vector<int>().swap(rows_);
    std::vector<int>().swap(rowOfLine_);
    std::vector<int>().swap(groupOfLine_);
    std::vector<int>().swap(headingRows_);
    groupIndex_ = {};
    if (lines_) {
        const int n = lines_->count();
        const NodeList& records = lines_->lines();
        rowOfLine_.assign(static_cast<size_t>(n), -1);
        groupOfLine_.assign(static_cast<size_t>(n), -1);
        for (int line = 0; line < n; ++line) {
            if (!records[line].visible)
                continue;
            const QString group = lines_->groupAt(line);
            auto it = groupIndex_.constFind(group);
            if (it == groupIndex_.cend()) {
                it = groupIndex_.insert(group, static_cast<int>(groups_.size()));
                groups_.push_back({group, 0});
            }
            groupOfLine_[static_cast<size_t>(line)] = *it;
            ++groups_[static_cast<size_t>(*it)].count;
        }
        // Each group's heading, then its lines: places by counting, lines in list order.
        std::vector<int> next(groups_.size());
        int place = 0;
        for (size_t g = 0; g < groups_.size(); ++g) {
            next[g] = place + 1;
            place += 1 + groups_[g].count;
        }
        rows_.assign(static_cast<size_t>(place), 0);
        place = 0;
        headingRows_.reserve(groups_.size());
        for (size_t g = 0; g < groups_.size(); ++g) {
            headingRows_.push_back(place);
            rows_[static_cast<size_t>(place)] = -1 - static_cast<int>(g);
            place += 1 + groups_[g].count;
        }
        for (int line = 0; line < n; ++line) {
            const int g = groupOfLine_[static_cast<size_t>(line)];
            if (g < 0)
                continue;
            const int row = next[static_cast<size_t>(g)]++;
            rows_[static_cast<size_t>(row)] = line;
            rowOfLine_[static_cast<size_t>(line)] = row;
        }
    }
    endResetModel();
    if (count() != before)
        emit countChanged();
}

// One dataChanged per run of neighbouring rows here: a group's lines keep their list order, so
// a run of lines stays a run within each group.
void GroupedLines::onLinesChanged(const QModelIndex& from, const QModelIndex& to, const QList<int>& roles) {
    std::vector<int> changed;
    for (int line = from.row(); line <= to.row(); ++line)
        if (line >= 0 && static_cast<size_t>(line) < rowOfLine_.size() &&
            rowOfLine_[static_cast<size_t>(line)] >= 0)
            changed.push_back(rowOfLine_[static_cast<size_t>(line)]);
    forEachRun(changed, [&](int first, int last) { emit dataChanged(index(first), index(last), roles); });
}

int GroupedLines::countOf(const QString& group) const {
    const auto it = groupIndex_.constFind(group);
    return it == groupIndex_.cend() ? 0 : groups_[static_cast<size_t>(*it)].count;
}

int GroupedLines::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QHash<int, QByteArray> GroupedLines::roles() {
    QHash<int, QByteArray> names = LineModel::roles();
    names.insert(HeadingRole, "heading");
    names.insert(GroupCountRole, "groupCount");
    return names;
}

QVariant GroupedLines::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid) || !lines_)
        return {};
    const int entry = rows_[static_cast<size_t>(index.row())];
    const int group = entry < 0 ? -1 - entry : groupOfLine_[static_cast<size_t>(entry)];
    switch (role) {
    case HeadingRole:
        return entry < 0;
    case GroupCountRole:
        return groups_[static_cast<size_t>(group)].count;
    case LineModel::GroupRole:
        return groups_[static_cast<size_t>(group)].name;
    default:
        break;
    }
    return entry >= 0 ? lines_->index(entry).data(role) : emptyValue(role);
}

QVariant GroupedLines::emptyValue(int role) {
    switch (role) {
    case HeadingRole:
        return false;
    case GroupCountRole:
        return 0;
    case LineModel::UnreachableRole:
    case LineModel::CurrentRole:
    case LineModel::FastestRole:
    case LineModel::VisibleRole:
    case LineModel::MeasuringRole:
        return false;
    case LineModel::LatencyRole:
    case LineModel::ThroughputRole:
        return {};
    default:
        return QString();
    }
}

} // namespace kes
