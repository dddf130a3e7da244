#pragma once
// The visible lines of a LineModel, in its order; optionally only those of one group (the
// lines page lists each group under its own label).
#include <QSortFilterProxyModel>
#include <QString>

namespace kes {

// A proxy whose row count QML can bind to.
class CountedRows : public QSortFilterProxyModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)
  public:
    explicit CountedRows(QObject* parent = nullptr);
    int count() const { return rowCount(); }

  signals:
    void countChanged();
};

// The base is named in full so that the QML type registrar finds it (the tooling then knows
// every property this type inherits).
class LineFilter : public kes::CountedRows {
    Q_OBJECT
    Q_PROPERTY(QString group READ group WRITE setGroup NOTIFY groupChanged FINAL)
  public:
    explicit LineFilter(QObject* parent = nullptr);

    QString group() const { return group_; }
    void setGroup(const QString& group); // empty: every group

  signals:
    void groupChanged();

  protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

  private:
    QString group_;
};

// The first `limit` rows of another model (the home page's four lines).
class FirstRows : public kes::CountedRows {
    Q_OBJECT
    Q_PROPERTY(int limit READ limit WRITE setLimit NOTIFY limitChanged FINAL)
  public:
    explicit FirstRows(QObject* parent = nullptr);

    int limit() const { return limit_; }
    void setLimit(int limit);

  signals:
    void limitChanged();

  protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

  private:
    int limit_ = 0;
};

} // namespace kes
