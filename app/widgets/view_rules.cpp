#include "app/widgets/view_rules.h"

#include "app/services/text_format.h"
#include "app/widgets/flag_badge_kind.h"
#include "app/widgets/line_tile_look.h"
#include "app/widgets/scroll_keys.h"

#include <optional>

namespace kes {

namespace {
std::optional<double> number(const QVariant& v) {
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}
std::optional<qint64> seconds(const QVariant& v) {
    const auto d = number(v);
    return d ? std::optional<qint64>(static_cast<qint64>(*d)) : std::nullopt;
}
} // namespace

double ViewRules::keyScrollTarget(int key, double contentY, double viewHeight, double contentHeight) const {
    return kes::keyScrollTarget(key, {contentY, viewHeight, contentHeight}).value_or(-1);
}

QVariantMap ViewRules::lineTileLook(const QVariant& latencyMs, const QVariant& mbps, bool unreachable,
                                    const QString& subtitle, bool connecting, bool locked,
                                    bool measuring) const {
    const LineTileLook look = kes::lineTileLook(
        {number(latencyMs), number(mbps), unreachable, subtitle, connecting, locked, measuring});
    static const char* const measures[] = {"latency", "unreachable", "subtitle", "nothing", "measuring"};
    static const char* const trailings[] = {"spinner", "lock", "radio"};
    return {
        {QStringLiteral("measure"), QString::fromLatin1(measures[static_cast<int>(look.measure)])},
        {QStringLiteral("bars"), look.bars},
        {QStringLiteral("latencyText"), look.latencyText},
        {QStringLiteral("throughputText"), look.throughputText},
        {QStringLiteral("trailing"), QString::fromLatin1(trailings[static_cast<int>(look.trailing)])},
    };
}

QString ViewRules::latencyText(const QVariant& latencyMs) const {
    const auto latency = number(latencyMs);
    return latency ? kes::latencyText(*latency) : QString();
}

QString ViewRules::flagKind(const QString& lineId) const {
    switch (flagKindOf(lineId)) {
    case FlagKind::HongKong:
        return QStringLiteral("hk");
    case FlagKind::UnitedStates:
        return QStringLiteral("us");
    case FlagKind::Japan:
        return QStringLiteral("jp");
    case FlagKind::Globe:
        break;
    }
    return QStringLiteral("globe");
}

QString ViewRules::maskEmail(const QString& email) const {
    return format::maskEmail(email);
}
QString ViewRules::fmtDate(const QVariant& ts) const {
    return format::fmtDate(seconds(ts));
}
int ViewRules::daysLeft(const QVariant& expireAt) const {
    return format::daysLeft(seconds(expireAt));
}

} // namespace kes
