#pragma once
// What the download benches share: curl as the yardstick and this process's peak memory.
#include <QString>
#include <QStringList>

namespace kes::bench {

// Seconds for `curl -sS --fail --cacert <ca> -o <out> <url>`, process start included; -1 when it
// failed.
double curlSeconds(const QString& url, const QString& caPath, const QString& out);
// Seconds for `program args...` (output dropped); -1 when it failed. `env` adds to (or
// overrides) this process's environment.
double commandSeconds(const QString& program, const QStringList& args, const QStringList& env = {});

// The whole-process comparison: `kesctl args...` started afresh each round (its own start, the
// service calls before the transfer, the transfer and its check) against `curl -o` of `url`, the
// two taking turns in `rounds` counted rounds after one to warm the disk. Each kesctl round gets
// fresh folders (XDG_*, TMPDIR), so nothing of an earlier round is found. Prints one line with
// the medians and the ratio against its goal; false when a run failed.
bool wholeProcessFigures(const QStringList& kesctlArgs, const QString& url, const QString& caPath,
                         double megabytes, int rounds);

// This process's peak resident memory starts over from its current size.
void resetPeakMemory();
long residentKiB();     // VmRSS, -1 when unknown
long peakResidentKiB(); // VmHWM since resetPeakMemory(), -1 when unknown

} // namespace kes::bench
