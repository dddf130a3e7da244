#include "app/widgets/line_tile_look.h"

namespace kes {

int signalBarsLit(double latencyMs) {
    if (latencyMs < 90.0)
        return 3;
    if (latencyMs < 160.0)
        return 2;
    return 1; // NaN fails both tests and lands here too
}

QString latencyText(double latencyMs) {
    return QString::number(latencyMs, 'f', 1) + QStringLiteral(" ms");
}

QString throughputText(double mbps) {
    const QString figure = QString::number(mbps, 'f', mbps >= 10.0 ? 0 : 1);
    return QStringLiteral("· ") + figure + QStringLiteral(" Mbps");
}

LineTileLook lineTileLook(const LineTileInput& in) {
    LineTileLook look;
    if (in.measuring) {
        look.measure = LineTileLook::Measure::Measuring; // where its latency will appear
    } else if (in.latencyMs) {
        look.measure = LineTileLook::Measure::Latency;
        look.bars = signalBarsLit(*in.latencyMs);
        look.latencyText = latencyText(*in.latencyMs);
        if (in.mbps)
            look.throughputText = throughputText(*in.mbps);
    } else if (in.unreachable) {
        look.measure = LineTileLook::Measure::Unreachable;
        look.bars = 1;
    } else if (!in.subtitle.isEmpty()) {
        look.measure = LineTileLook::Measure::Subtitle;
    }
    look.trailing = in.connecting ? LineTileLook::Trailing::Spinner
                    : in.locked   ? LineTileLook::Trailing::Lock
                                  : LineTileLook::Trailing::Radio;
    return look;
}

} // namespace kes
