#pragma once
// The devices dialog's rows: a copy of the account's signed-in devices taken when the dialog
// opens, from which a device signed out is removed.
#include <QAbstractListModel>
#include <QJsonValue>
#include <QList>
#include <optional>

namespace kes {

struct Device {
    std::optional<qint64> id; // only a whole number can be signed out
    bool current = false;
    std::optional<qint64> createdAt; // seconds since the epoch

    bool canSignOut() const { return !current && id.has_value(); }
};

class DevicesModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged FINAL)
  public:
    enum Role {
        CurrentRole = Qt::UserRole + 1,
        TitleRole,     // "本机（当前设备）" or "其他设备"
        SubtitleRole,  // the sign-in date
        CanSignOutRole // "下线" is offered
    };

    explicit DevicesModel(QObject* parent = nullptr);

    // The "devices" value of the service's answer: anything but a list counts as empty, and
    // elements that are not objects are left out.
    static QList<Device> parse(const QJsonValue& devices);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(devices_.size()); }
    const QList<Device>& devices() const { return devices_; }
    void reset(QList<Device> devices);
    // Removes the device with `id`; false when it is not (or no longer) listed.
    bool remove(qint64 id);

  signals:
    void countChanged();

  private:
    QList<Device> devices_;
};

} // namespace kes
