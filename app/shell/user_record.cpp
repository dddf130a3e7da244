#include "app/shell/user_record.h"

#include "app/services/net/reply.h"
#include "app/services/text_format.h"

#include <QDateTime>
#include <QJsonValue>
#include <cmath>

namespace kes {

namespace {
std::optional<qint64> secondsOf(const QJsonValue& v) {
    if (!v.isDouble())
        return std::nullopt;
    const double d = std::trunc(v.toDouble());
    // Beyond any date a reply can mean; also keeps the conversion defined.
    if (!(d > 0) || d > 1e15)
        return std::nullopt;
    return static_cast<qint64>(d);
}
} // namespace

UserRecord UserRecord::from(const std::optional<QJsonObject>& me) {
    return from(me, QDateTime::currentSecsSinceEpoch());
}

UserRecord UserRecord::from(const std::optional<QJsonObject>& me, qint64 nowSecs) {
    UserRecord u;
    const QJsonObject o = me.value_or(QJsonObject());
    u.present = me.has_value();
    u.member = o.value(QLatin1String("active")) == QJsonValue(true);
    u.email = reply::textOf(o.value(QLatin1String("email")));
    u.maskedEmail = format::maskEmail(u.email);
    const QJsonValue plan = o.value(QLatin1String("plan_name"));
    u.planName = plan.isUndefined() || plan.isNull() ? QStringLiteral("会员") : reply::textOf(plan);
    u.expireAt = secondsOf(o.value(QLatin1String("expire_at")));
    u.daysLeft = format::daysLeft(u.expireAt, nowSecs);
    u.expiryDate = format::fmtDate(u.expireAt);
    const QJsonValue invited = o.value(QLatin1String("invited_count"));
    u.invitedCount = invited.isDouble() ? static_cast<int>(std::clamp(invited.toDouble(), 0.0, 1e9)) : 0;
    const QJsonValue code = o.value(QLatin1String("invite_code"));
    u.inviteCode = code.isUndefined() || code.isNull() ? QStringLiteral("------") : reply::textOf(code);

    const QString days = QString::number(u.daysLeft);
    if (u.member) {
        u.cardExpiryLine = QStringLiteral("有效期至 ") + u.expiryDate;
        u.cardPlanLine = u.planName + QStringLiteral(" · 剩余 ") + days + QStringLiteral(" 天");
        u.memberStatusText = QStringLiteral("生效中");
        u.daysLeftText = days + QStringLiteral(" 天");
        u.settingsLine = u.planName + QStringLiteral(" · ") + u.expiryDate + QStringLiteral(" 到期");
    } else {
        u.cardExpiryLine = QStringLiteral("未开通会员");
        u.cardPlanLine = QStringLiteral("点击开通会员");
        u.memberStatusText = QStringLiteral("未开通");
        u.daysLeftText = QStringLiteral("—");
        u.settingsLine = QStringLiteral("未开通会员");
    }
    u.invitedText = QString::number(u.invitedCount) + QStringLiteral(" 人");
    return u;
}

} // namespace kes
