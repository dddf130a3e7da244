#include "app/pages/plan.h"

#include "app/services/net/reply.h"

#include <QJsonObject>
#include <cmath>
#include <limits>

namespace kes::plans {

const QList<Plan>& builtIn() {
    static const QList<Plan> list{
        {QStringLiteral("day"), QStringLiteral("天卡"), 9.9, 1, std::nullopt},
        {QStringLiteral("week"), QStringLiteral("周卡"), 19.9, 7, std::nullopt},
        {QStringLiteral("month"), QStringLiteral("月卡"), 29.0, 30, QStringLiteral("热销")},
        {QStringLiteral("quarter"), QStringLiteral("季卡"), 99.0, 90, std::nullopt},
        {QStringLiteral("year"), QStringLiteral("年卡"), 299.0, 365, kBestValueTag},
    };
    return list;
}

QString money(double amount) {
    if (amount == std::trunc(amount) && std::isfinite(amount))
        return QString::number(amount, 'f', 0);
    QString text = QString::number(amount, 'f', 2);
    if (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    return text;
}

QString perDayText(const Plan& plan) {
    const double perDay = plan.days >= 1 ? plan.amount / plan.days : plan.amount;
    return QString::number(plan.days) + QStringLiteral(" 天 · 日均 ¥") + QString::number(perDay, 'f', 2);
}

std::optional<QList<Plan>> fromService(const QJsonArray& entries) {
    QList<Plan> list;
    for (const QJsonValue& value : entries) {
        const QJsonObject e = value.toObject();
        const QString id = reply::textOf(e.value(QLatin1String("id")));
        if (id.isEmpty())
            continue;
        const QJsonValue amount = e.value(QLatin1String("amount"));
        const QJsonValue days = e.value(QLatin1String("days"));
        if ((!amount.isUndefined() && !amount.isDouble()) || (!days.isUndefined() && !days.isDouble()))
            return std::nullopt;
        const double wholeDays = days.isUndefined() ? 30.0 : std::trunc(days.toDouble());
        if (std::fabs(wholeDays) > std::numeric_limits<int>::max())
            return std::nullopt;
        const QJsonValue name = e.value(QLatin1String("name"));
        const QString tag = reply::textOf(e.value(QLatin1String("tag")));
        list.append(Plan{id, name.isUndefined() ? id : reply::textOf(name), amount.toDouble(0.0),
                         static_cast<int>(wholeDays), tag.isEmpty() ? std::nullopt : std::optional(tag)});
    }
    return list;
}

QString selectionAfterLoad(const QList<Plan>& list, const QString& current) {
    for (const Plan& p : list)
        if (p.id == current)
            return current;
    for (const Plan& p : list)
        if (p.tag == kBestValueTag)
            return p.id;
    return list.isEmpty() ? current : list.last().id;
}

const Plan& current(const QList<Plan>& list, const QString& id) {
    for (const Plan& p : list)
        if (p.id == id)
            return p;
    return list.first();
}

} // namespace kes::plans
