#pragma once
// The lines page's list: the visible lines of a LineModel, each group's lines together, the
// groups in the order their first line appears and the lines in list order within a group,
// so one ListView with sections shows them and builds only the rows in view.
#include <QHash>
#include <QPointer>
#include <QSortFilterProxyModel>
#include "app/shell/line_model.h"

#include <QtQml/qqml.h>

namespace kes {



class GroupedLines : public QSortFilterProxyModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kes::LineModel* lines READ lines WRITE setLines NOTIFY linesChanged)
  public:
    explicit GroupedLines(QObject* parent = nullptr);

    LineModel* lines() const { return lines_; }
    void setLines(LineModel* lines);
    // The number of visible lines of the group.
    Q_INVOKABLE int countOf(const QString& group) const;

  signals:
    void linesChanged();

  protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

  private:
    void rankGroups();

    QPointer<LineModel> lines_;
    QHash<QString, int> rank_;  // group to the place of its first visible line
    QHash<QString, int> count_; // group to its visible lines
};

} // namespace kes
