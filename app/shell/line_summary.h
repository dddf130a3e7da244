#pragma once
// One line as a single value, for a place that shows one line rather than a list: the home
// page's current-line pill, the lines page's automatic entry.
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>

namespace kes {

class LineSummary {
    Q_GADGET
    Q_PROPERTY(bool present MEMBER present)
    Q_PROPERTY(QString lineId MEMBER lineId)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QVariant latency MEMBER latency)
    Q_PROPERTY(QVariant throughput MEMBER throughput)
    Q_PROPERTY(bool unreachable MEMBER unreachable)
  public:
    bool present = false; // false: no such line (every other member empty)
    QString lineId;
    QString name;
    QVariant latency;    // ms, or undefined when none
    QVariant throughput; // Mbit/s, or undefined when none
    bool unreachable = false;

    friend bool operator==(const LineSummary&, const LineSummary&) = default;
};

class LineModel;
// The summary of a row of the model; an empty one for -1.
LineSummary lineSummaryAt(const LineModel& model, int row);

} // namespace kes

Q_DECLARE_METATYPE(kes::LineSummary)
