#include "app/services/log/diagnostic_notes.h"

#include <QMutex>

namespace kes::diag {

namespace {
QMutex& guard() {
    static QMutex m;
    return m;
}
Notes& kept() {
    static Notes n;
    return n;
}
} // namespace

void noteToast(const QString& text) {
    QMutexLocker lock(&guard());
    QList<NotedToast>& toasts = kept().toasts;
    toasts.append({QDateTime::currentDateTimeUtc(), text});
    while (toasts.size() > kToastsKept)
        toasts.removeFirst();
}

void noteLine(const QString& line) {
    QMutexLocker lock(&guard());
    kept().line = line;
}

void noteMeasurements(QList<NotedMeasurement> measurements) {
    QMutexLocker lock(&guard());
    kept().measurements = std::move(measurements);
    kept().measuredAt = QDateTime::currentDateTimeUtc();
}

Notes notes() {
    QMutexLocker lock(&guard());
    return kept();
}

void forgetNotes() {
    QMutexLocker lock(&guard());
    kept() = {};
}

} // namespace kes::diag
