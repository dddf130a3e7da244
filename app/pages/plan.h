#pragma once
// A membership plan, the built-in list the purchase page starts with, and the rules that turn
// the service's plan list into plans and choose the selection.
#include <QJsonArray>
#include <QList>
#include <QString>
#include <optional>

namespace kes {

struct Plan {
    QString id; // never empty
    QString name;
    double amount = 0; // yuan
    int days = 0;
    std::optional<QString> tag; // never an empty text

    bool operator==(const Plan&) const = default;
};

namespace plans {

inline const QString kBestValueTag = QStringLiteral("最划算");
inline const QString kDefaultSelection = QStringLiteral("year");

const QList<Plan>& builtIn();

// 299.0 → "299", 19.9 → "19.9", 12.34 → "12.34", 12.05 → "12.05".
QString money(double amount);
// "365 天 · 日均 ¥0.82": the price per day is the amount itself below one day.
QString perDayText(const Plan& plan);

// The plans of a service list, in order, entries without an id left out. Nothing when the list
// cannot be used at all: an "amount" or "days" that is present but not a number (or a number of
// days no whole number can hold). An empty result means: keep the built-in list.
std::optional<QList<Plan>> fromService(const QJsonArray& entries);

// The selection after the list became `plans`: `current` when one of them has that id, else the
// first plan tagged "最划算", else the last plan.
QString selectionAfterLoad(const QList<Plan>& plans, const QString& current);

// The first plan with `id`, or the first plan; `plans` is never empty.
const Plan& current(const QList<Plan>& plans, const QString& id);

} // namespace plans
} // namespace kes
