#pragma once
// What a line's tile shows in its measurement area and at its right end, decided from the
// line's figures and flags: "测速中…" while its measurement runs, else the latency, then
// "unreachable", then the subtitle.
#include <QString>
#include <optional>

namespace kes {

struct LineTileInput {
    std::optional<double> latencyMs;
    std::optional<double> mbps;
    bool unreachable = false;
    QString subtitle;
    bool connecting = false;
    bool locked = false;
    bool measuring = false; // a measurement runs and this line's answer has not come yet
};

struct LineTileLook {
    enum class Measure { Latency, Unreachable, Subtitle, Nothing, Measuring };
    enum class Trailing { Spinner, Lock, Radio };
    Measure measure = Measure::Nothing;
    int bars = 0;           // lit signal bars (Latency: by the latency; Unreachable: 1)
    QString latencyText;    // "42.0 ms"
    QString throughputText; // "· 23 Mbps", empty without a throughput
    Trailing trailing = Trailing::Radio;
};

LineTileLook lineTileLook(const LineTileInput& in);

// 3 below 90 ms, 2 below 160 ms, else 1 (also for a value that is not a number).
int signalBarsLit(double latencyMs);
// One decimal and " ms".
QString latencyText(double latencyMs);
// "· " + the figure (no decimals from 10 up, one below) + " Mbps".
QString throughputText(double mbps);

} // namespace kes
