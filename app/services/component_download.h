#pragma once
// Downloads one component to `target`: streamed to target + ".part" while the SHA-256 is
// computed on the way, and renamed into place only once size and digest are right.
// Every failure is a KernelError; no ".part" is left behind and an existing target stays.
#include "app/services/component.h"

#include <QCoroTask>
#include <functional>

namespace kes {

QCoro::Task<void> downloadComponent(ComponentSpec component, std::function<void(double)> onProgress,
                                    QString target);

} // namespace kes
