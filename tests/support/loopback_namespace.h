#pragma once
// Moves this process into a network namespace of its own in which only loopback is up, so that
// it and every program it starts (the devservice, a browser) can reach 127.0.0.0/8 and ::1 and
// nothing else. Call first in main, before any thread exists. Needs root (CAP_SYS_ADMIN).
#include <QString>

namespace kes::test {

// Empty on success; otherwise why it could not be made.
QString enterLoopbackNamespace();

} // namespace kes::test
