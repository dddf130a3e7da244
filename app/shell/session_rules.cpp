#include "app/shell/session_rules.h"

namespace kes::session {

namespace {
QString two(qint64 n) {
    return QString::number(n).rightJustified(2, QLatin1Char('0'));
}
} // namespace

QString durationText(qint64 seconds) {
    if (seconds < 0)
        seconds = 0;
    const qint64 h = seconds / 3600;
    const qint64 m = seconds % 3600 / 60;
    const qint64 s = seconds % 60;
    if (h == 0)
        return two(m) + QLatin1Char(':') + two(s);
    return QString::number(h) + QLatin1Char(':') + two(m) + QLatin1Char(':') + two(s);
}

QString rateText(double bytesPerSecond) {
    const double kb = (bytesPerSecond > 0 ? bytesPerSecond : 0) / 1024.0;
    return kb > 1024.0 ? QString::number(kb / 1024.0, 'f', 1) + QStringLiteral(" MB/s")
                       : QString::number(kb, 'f', 0) + QStringLiteral(" KB/s");
}

QString amountText(qint64 bytes) {
    const double b = static_cast<double>(bytes > 0 ? bytes : 0);
    constexpr double kKiB = 1024.0, kMiB = kKiB * 1024.0, kGiB = kMiB * 1024.0;
    if (b < kMiB)
        return QString::number(b / kKiB, 'f', 0) + QStringLiteral(" KB");
    if (b < kGiB)
        return QString::number(b / kMiB, 'f', 1) + QStringLiteral(" MB");
    return QString::number(b / kGiB, 'f', 2) + QStringLiteral(" GB");
}

std::optional<Rates> ratesBetween(const Sample& earlier, const Sample& later) {
    const qint64 ms = later.atMs - earlier.atMs;
    if (ms <= 0 || later.received < earlier.received || later.sent < earlier.sent)
        return std::nullopt;
    const double seconds = static_cast<double>(ms) / 1000.0;
    return Rates{static_cast<double>(later.received - earlier.received) / seconds,
                 static_cast<double>(later.sent - earlier.sent) / seconds};
}

std::optional<qint64> sessionStartMs(std::optional<qint64> committedAtMs,
                                     std::optional<qint64> hostStartedSec) {
    if (committedAtMs)
        return committedAtMs;
    if (hostStartedSec && *hostStartedSec > 0)
        return *hostStartedSec * 1000;
    return std::nullopt;
}

bool wantsFigures(bool onScreen, VpnState state, bool busy) {
    return onScreen && state == VpnState::connected && !busy;
}

} // namespace kes::session
