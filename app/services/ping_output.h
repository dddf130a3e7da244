#pragma once
// Reads the echo times out of the ping program's output, whatever the display language: every
// "=" or "<" sign followed by a number and "ms" counts (per-reply figures and, on Windows, the
// minimum/maximum/average of the statistics line).
#include <QString>
#include <optional>

namespace kes {

// Mean of the positive figures, at least 1.0; nothing when the output holds none.
std::optional<double> meanEchoMs(const QString& output);

} // namespace kes
