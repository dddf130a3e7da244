#pragma once
// What the signed-in frame loads before it can connect: the user record, the lines and the
// remembered line, into a shell controller's state. No reconciliation with the host.
#include "app/shell/shell_core.h"

namespace kesctl {

// False when there is no signed-in user (no token, refused, or unreachable).
QCoro::Task<bool> loadSignedIn(kes::Core core);

} // namespace kesctl
