#include "app/shell/line_groups.h"

#include "app/shell/line_model.h"

#include <QHash>

namespace kes {

LineGroups::LineGroups(LineModel* lines, QObject* parent) : QAbstractListModel(parent), model_(lines) {
    connect(model_, &QAbstractItemModel::modelReset, this, &LineGroups::rebuild);
    rebuild();
}

LineGroups::~LineGroups() = default;

int LineGroups::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QHash<int, QByteArray> LineGroups::roleNames() const {
    return {{GroupRole, "group"}, {CountRole, "count"}, {LinesRole, "lines"}};
}

QVariant LineGroups::data(const QModelIndex& index, int role) const {
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Group& g = groups_[static_cast<size_t>(index.row())];
    switch (role) {
    case GroupRole:
        return g.name;
    case CountRole:
        return g.count;
    case LinesRole:
        return QVariant::fromValue(static_cast<QObject*>(g.lines));
    default:
        return {};
    }
}

void LineGroups::rebuild() {
    const int before = count();
    beginResetModel();
    // Views may still hold the old filters until they have seen the reset.
    for (Group& g : groups_)
        g.lines->deleteLater();
    groups_.clear();
    QHash<QString, size_t> place;
    for (int row = 0; row < model_->rowCount(); ++row) {
        const QModelIndex i = model_->index(row);
        if (!i.data(LineModel::VisibleRole).toBool())
            continue;
        const QString name = i.data(LineModel::GroupRole).toString();
        const auto it = place.constFind(name);
        if (it != place.cend()) {
            ++groups_[*it].count;
            continue;
        }
        place.insert(name, groups_.size());
        groups_.push_back({name, 1, nullptr});
    }
    for (Group& g : groups_) {
        g.lines = new LineFilter(this);
        g.lines->setGroup(g.name);
        g.lines->setSourceModel(model_);
    }
    endResetModel();
    if (before != count())
        emit countChanged();
}

} // namespace kes
