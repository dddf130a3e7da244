#include "app/pages/user_fields.h"

#include "app/services/net/reply.h"

#include <cmath>

namespace kes {

namespace {
std::optional<qint64> whole(const QJsonValue& v) {
    if (!v.isDouble())
        return std::nullopt;
    const double d = std::trunc(v.toDouble());
    if (!std::isfinite(d) || std::fabs(d) > 9007199254740992.0)
        return std::nullopt;
    return static_cast<qint64>(d);
}

std::optional<QString> text(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    return reply::textOf(v);
}
} // namespace

UserFields UserFields::from(const std::optional<QJsonObject>& me) {
    UserFields u;
    if (!me)
        return u;
    u.active = me->value(QLatin1String("active")) == QJsonValue(true);
    u.email = reply::textOf(me->value(QLatin1String("email")));
    u.planName = text(*me, "plan_name");
    u.expireAt = whole(me->value(QLatin1String("expire_at")));
    u.inviteCode = text(*me, "invite_code");
    u.invitedCount = whole(me->value(QLatin1String("invited_count"))).value_or(0);
    return u;
}

} // namespace kes
