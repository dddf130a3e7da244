#pragma once
// The groups of the lines page over a LineModel: one row per group of the visible lines, in
// the order their first line appears, each with its count and a LineFilter of its lines.
// The groups follow the model's resets (a new node list); measurements do not move them.
#include "app/shell/line_filter.h"

#include <QAbstractListModel>
#include <vector>

namespace kes {

class LineModel;

class LineGroups : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)
  public:
    enum Role {
        GroupRole = Qt::UserRole + 1, // "group": its name
        CountRole,                    // "count": its visible lines
        LinesRole,                    // "lines": a LineFilter of them
    };

    explicit LineGroups(LineModel* lines, QObject* parent = nullptr);
    ~LineGroups() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
    int count() const { return static_cast<int>(groups_.size()); }

  signals:
    void countChanged();

  private:
    struct Group {
        QString name;
        int count = 0;
        LineFilter* lines = nullptr; // a child of the groups model, so QML never owns it
    };
    void rebuild();

    LineModel* model_;
    std::vector<Group> groups_;
};

} // namespace kes
