#pragma once
// The lines page's rows: for each group, in the order its first visible line appears, a
// heading row and then the group's visible lines in list order. The headings are rows of their
// own, so the list places every row from the model alone and builds only the rows in view.
// A new list (a reset of the lines) regroups; measurements and marks change rows in place.
#include "app/shell/line_model.h"

#include <QAbstractListModel>
#include <QHash>
#include <QPointer>
#include <vector>

#include <QtQml/qqml.h>

namespace kes {

class GroupedLines : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kes::LineModel* lines READ lines WRITE setLines NOTIFY linesChanged FINAL)
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)
  public:
    // The lines' roles, and two more. A heading row answers GroupRole with its group's name and
    // the lines' other roles with empty values.
    enum Role {
        HeadingRole = LineModel::LastRole + 1, // "heading": true on a group's heading row
        GroupCountRole,                        // "groupCount": the visible lines of the row's group
    };

    explicit GroupedLines(QObject* parent = nullptr);

    LineModel* lines() const { return lines_; }
    void setLines(LineModel* lines);
    int count() const { return static_cast<int>(rows_.size()); }
    // The number of visible lines of the group.
    Q_INVOKABLE int countOf(const QString& group) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override { return roles(); }
    static QHash<int, QByteArray> roles();
    // What a heading answers for a line's role: an empty value of the role's type, so that a
    // delegate that turns from a line into a heading never hands a tile what it cannot take.
    static QVariant emptyValue(int role);
    // The row of each group's heading, in order.
    const std::vector<int>& headingRows() const { return headingRows_; }

  signals:
    void linesChanged();
    void countChanged();

  private:
    struct Group {
        QString name;
        int count = 0;
    };
    void regroup();
    void onLinesChanged(const QModelIndex& from, const QModelIndex& to, const QList<int>& roles);

    QPointer<LineModel> lines_;
    std::vector<Group> groups_;
    // One entry per row: a line's row in the lines, or -1 - g for the heading of group g.
    std::vector<int> rows_;
    std::vector<int> rowOfLine_; // a line's row here; -1 for a hidden line
    std::vector<int> groupOfLine_;
    std::vector<int> headingRows_;
    QHash<QString, int> groupIndex_;
};

} // namespace kes
