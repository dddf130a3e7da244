#pragma once
// The visible lines of a LineModel, in its order; optionally only those of one group (the
// lines page lists each group under its own label).
#include <QSortFilterProxyModel>
#include <QString>

namespace kes {

class LineFilter : public QSortFilterProxyModel {
    Q_OBJECT
    Q_PROPERTY(QString group READ group WRITE setGroup NOTIFY groupChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
  public:
    explicit LineFilter(QObject* parent = nullptr);

    QString group() const { return group_; }
    void setGroup(const QString& group); // empty: every group
    int count() const { return rowCount(); }

  signals:
    void groupChanged();
    void countChanged();

  protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

  private:
    QString group_;
};

// The first `limit` rows of another model (the home page's four lines).
class FirstRows : public QSortFilterProxyModel {
    Q_OBJECT
    Q_PROPERTY(int limit READ limit WRITE setLimit NOTIFY limitChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
  public:
    explicit FirstRows(QObject* parent = nullptr);

    int limit() const { return limit_; }
    void setLimit(int limit);
    int count() const { return rowCount(); }

  signals:
    void limitChanged();
    void countChanged();

  protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

  private:
    int limit_ = 0;
};

} // namespace kes
