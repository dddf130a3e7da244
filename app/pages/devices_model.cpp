#include "app/pages/devices_model.h"

#include "app/services/text_format.h"

#include <QJsonArray>
#include <QJsonObject>
#include <cmath>

namespace kes {

namespace {
// A JSON number that is a whole number qint64 can hold exactly.
std::optional<qint64> wholeNumber(const QJsonValue& v) {
    if (!v.isDouble())
        return std::nullopt;
    const double d = v.toDouble();
    if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 9007199254740992.0)
        return std::nullopt;
    return static_cast<qint64>(d);
}

// A time in seconds, cut toward zero to whole seconds.
std::optional<qint64> seconds(const QJsonValue& v) {
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        return std::nullopt;
    return wholeNumber(QJsonValue(std::trunc(v.toDouble())));
}
} // namespace

DevicesModel::DevicesModel(QObject* parent) : QAbstractListModel(parent) {}

QList<Device> DevicesModel::parse(const QJsonValue& devices) {
    QList<Device> list;
    for (const QJsonValue& v : devices.toArray()) {
        if (!v.isObject())
            continue;
        const QJsonObject o = v.toObject();
        list.append(Device{wholeNumber(o.value(QLatin1String("id"))),
                           o.value(QLatin1String("current")) == QJsonValue(true),
                           seconds(o.value(QLatin1String("created_at")))});
    }
    return list;
}

int DevicesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : count();
}

QVariant DevicesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= devices_.size())
        return {};
    const Device& d = devices_.at(index.row());
    switch (role) {
    case CurrentRole:
        return d.current;
    case Qt::DisplayRole:
    case TitleRole:
        return d.current ? QStringLiteral("本机（当前设备）") : QStringLiteral("其他设备");
    case SubtitleRole:
        return format::fmtDate(d.createdAt);
    case CanSignOutRole:
        return d.canSignOut();
    default:
        return {};
    }
}

QHash<int, QByteArray> DevicesModel::roleNames() const {
    return {{CurrentRole, "current"}, {TitleRole, "title"}, {SubtitleRole, "subtitle"}, {CanSignOutRole, "canSignOut"}};
}

void DevicesModel::reset(QList<Device> devices) {
    beginResetModel();
    devices_ = std::move(devices);
    endResetModel();
    emit countChanged();
}

bool DevicesModel::remove(qint64 id) {
    for (int row = 0; row < devices_.size(); ++row) {
        if (devices_[row].id == id && devices_[row].canSignOut()) {
            beginRemoveRows({}, row, row);
            devices_.removeAt(row);
            endRemoveRows();
            emit countChanged();
            return true;
        }
    }
    return false;
}

} // namespace kes
