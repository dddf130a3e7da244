#pragma once
// What this run of the library noted for the diagnostics beyond its log: the latest toasts
// with their times, the line in use, and the latest measurements. Texts of the frame only:
// toasts and line names carry no secret.
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace kes::diag {

inline constexpr int kToastsKept = 10;

struct NotedToast {
    QDateTime at; // UTC
    QString text;
};
struct NotedMeasurement {
    QString line; // its name and id
    std::optional<double> echoMs;
    std::optional<double> probeMs;
};
struct Notes {
    QList<NotedToast> toasts; // oldest first, at most kToastsKept
    QString line;             // "" until one is chosen or connected
    QDateTime measuredAt;     // invalid until a round ended
    QList<NotedMeasurement> measurements;
};

void noteToast(const QString& text);
void noteLine(const QString& line);
void noteMeasurements(QList<NotedMeasurement> measurements);
Notes notes();
void forgetNotes(); // tests

} // namespace kes::diag
