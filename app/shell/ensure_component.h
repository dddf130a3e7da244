#pragma once
// Makes sure a tunnel component is present, with the progress dialog open while it downloads.
// The connect flow calls this; a KernelError passes through once the dialog is closed.
#include "app/services/component.h"

#include <QCoroTask>
#include <functional>

namespace kes {

class KernelProgress;

// `frameAlive` says whether the signed-in frame is still shown; when it is not, nothing opens.
// `sink` may be null, or be destroyed while the download runs; the download goes on without it.
QCoro::Task<void> ensureWithProgress(ComponentKind kind, KernelProgress* sink,
                                     std::function<bool()> frameAlive);

} // namespace kes
