#pragma once
// What the download benches share: curl as the yardstick and this process's peak memory.
#include <QString>
#include <QStringList>

namespace kes::bench {

// Seconds for `curl -sS --fail --cacert <ca> -o <out> <url>`, process start included; -1 when it
// failed.
double curlSeconds(const QString& url, const QString& caPath, const QString& out);
// Seconds for `program args...` (output dropped); -1 when it failed.
double commandSeconds(const QString& program, const QStringList& args);

// This process's peak resident memory starts over from its current size.
void resetPeakMemory();
long residentKiB();     // VmRSS, -1 when unknown
long peakResidentKiB(); // VmHWM since resetPeakMemory(), -1 when unknown

} // namespace kes::bench
