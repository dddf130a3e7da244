#pragma once
// The announcements that ship with the client, newest first; the list never changes while the
// client runs.
#include <QAbstractListModel>
#include <QList>
#include <QString>

namespace kes {

struct Notice {
    QString title;
    QString date; // shown as written
    QString body;
    bool isNew = false;
};

class NoticeModel : public QAbstractListModel {
    Q_OBJECT
  public:
    enum Role { TitleRole = Qt::UserRole + 1, DateRole, BodyRole, NewRole };

    explicit NoticeModel(QObject* parent = nullptr);
    static const QList<Notice>& notices();

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;
};

} // namespace kes
