#pragma once
// Resident memory of a process (Linux: VmRSS of /proc/<pid>/status), for the benches.
#include <QtGlobal>

namespace kes::bench {

// Kilobytes; -1 when it cannot be read. 0 for `pid` means this process.
long residentKb(qint64 pid = 0);

} // namespace kes::bench
