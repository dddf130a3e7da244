#pragma once
// The TLS library's process-wide state, kept until the process is gone. Qt's network threads are
// detached: QThread::wait() returns once the thread counts as finished, before its OS thread has
// run the exit handlers in which OpenSSL frees that thread's state. OpenSSL's own clean-up at
// exit could then run first, orphaning that state or freeing what the ending thread still uses.

namespace kes::platform {

// First thing in main, before anything uses TLS. Nothing to do where Qt does not use OpenSSL.
void keepTlsLibraryUntilExit();

} // namespace kes::platform
