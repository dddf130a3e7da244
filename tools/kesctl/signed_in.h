#pragma once
// What the signed-in frame loads before it can connect: the user record, the lines and the
// remembered line, into a shell controller's state. No reconciliation with the host.
#include "app/shell/shell_core.h"

namespace kesctl {

// The user record's reply: loaded when "ok" is true; otherwise the refusal or failure as it came
// ({"ok": false} without a stored token).
QCoro::Task<QJsonObject> loadSignedIn(kes::Core core);

} // namespace kesctl
