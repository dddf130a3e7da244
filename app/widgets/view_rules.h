#pragma once
// The screen rules, as QML sees them: thin calls into the C++ functions that decide what a
// control shows (app/widgets, app/pages), so a view only binds.
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqml.h>

namespace kes {

class ViewRules : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
  public:
    using QObject::QObject;

    // A line tile's measurement area and trailing mark: "measure" ("latency", "unreachable",
    // "subtitle", "nothing", "measuring"), "bars", "latencyText", "throughputText", "trailing" ("spinner",
    // "lock", "radio"). An absent or null figure counts as not measured.
    Q_INVOKABLE QVariantMap lineTileLook(const QVariant& latencyMs, const QVariant& mbps, bool unreachable,
                                         const QString& subtitle, bool connecting, bool locked,
                                         bool measuring = false) const;
    // "42.0 ms"; empty without a latency.
    Q_INVOKABLE QString latencyText(const QVariant& latencyMs) const;
    // "hk", "us", "jp" or "globe".
    Q_INVOKABLE QString flagKind(const QString& lineId) const;
    // The new top of a scrolled page for a key (Home, End, Page Up, Page Down); -1 for a key
    // that does not scroll.
    Q_INVOKABLE double keyScrollTarget(int key, double contentY, double viewHeight,
                                       double contentHeight) const;
    Q_INVOKABLE QString maskEmail(const QString& email) const;
    Q_INVOKABLE QString fmtDate(const QVariant& ts) const;
    Q_INVOKABLE int daysLeft(const QVariant& expireAt) const;
};

} // namespace kes
