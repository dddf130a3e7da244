#pragma once
// The purchase page's plan cards: one row per plan, in display order, with the texts a card
// shows and whether it is the selected one.
#include "app/pages/plan.h"

#include <QAbstractListModel>

namespace kes {

class PlanListModel : public QAbstractListModel {
    Q_OBJECT
  public:
    enum Role {
        IdRole = Qt::UserRole + 1,
        NameRole,
        MoneyRole,      // "299"
        PerDayRole,     // "365 天 · 日均 ¥0.82"
        TagRole,        // empty when none
        GoldTagRole,    // the tag is "最划算"
        SelectedRole,
    };

    explicit PlanListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<Plan>& plans() const { return plans_; }
    const QString& selectedId() const { return selectedId_; }
    // The list and the selection change in one step: a reset when the list changed, else only
    // the rows whose selection changed.
    void set(QList<Plan> plans, QString selectedId);

  private:
    QList<Plan> plans_;
    QString selectedId_;
};

} // namespace kes
