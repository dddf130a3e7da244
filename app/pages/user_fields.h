#pragma once
// The fields of the user record that the purchase, invitation and settings pages read, taken
// leniently as the service sends them.
#include <QJsonObject>
#include <QString>
#include <optional>

namespace kes {

struct UserFields {
    bool active = false;           // only the JSON value true
    QString email;                 // empty when absent
    std::optional<QString> planName;
    std::optional<qint64> expireAt; // seconds since the epoch, cut toward zero
    std::optional<QString> inviteCode;
    qint64 invitedCount = 0;

    static UserFields from(const std::optional<QJsonObject>& me);
};

} // namespace kes
