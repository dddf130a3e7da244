#include "app/pages/plan_list_model.h"

namespace kes {

PlanListModel::PlanListModel(QObject* parent)
    : QAbstractListModel(parent), plans_(plans::builtIn()), selectedId_(plans::kDefaultSelection) {}

int PlanListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(plans_.size());
}

QVariant PlanListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= plans_.size())
        return {};
    const Plan& p = plans_.at(index.row());
    switch (role) {
    case IdRole:
        return p.id;
    case Qt::DisplayRole:
    case NameRole:
        return p.name;
    case MoneyRole:
        return plans::money(p.amount);
    case PerDayRole:
        return plans::perDayText(p);
    case TagRole:
        return p.tag.value_or(QString());
    case GoldTagRole:
        return p.tag == plans::kBestValueTag;
    case SelectedRole:
        return &p == &plans::current(plans_, selectedId_);
    default:
        return {};
    }
}

QHash<int, QByteArray> PlanListModel::roleNames() const {
    return {{IdRole, "planId"},       {NameRole, "name"},       {MoneyRole, "money"},
            {PerDayRole, "perDay"},   {TagRole, "tag"},         {GoldTagRole, "goldTag"},
            {SelectedRole, "selected"}};
}

void PlanListModel::set(QList<Plan> list, QString selectedId) {
    if (list != plans_) {
        beginResetModel();
        plans_ = std::move(list);
        selectedId_ = std::move(selectedId);
        endResetModel();
        return;
    }
    if (selectedId == selectedId_)
        return;
    selectedId_ = std::move(selectedId);
    if (!plans_.isEmpty())
        emit dataChanged(index(0), index(static_cast<int>(plans_.size()) - 1), {SelectedRole});
}

} // namespace kes
