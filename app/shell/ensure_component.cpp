#include "app/shell/ensure_component.h"

#include "app/services/kernel.h"
#include "app/shell/kernel_progress.h"

#include <QPointer>
#include <exception>

namespace kes {

QCoro::Task<void> ensureWithProgress(ComponentKind kind, KernelProgress* sink,
                                     std::function<bool()> frameAlive) {
    QPointer<KernelProgress> dialog(sink);
    if (co_await Kernel::isReady(kind))
        co_return;
    if (frameAlive && !frameAlive())
        co_return;
    if (dialog)
        dialog->begin();
    std::exception_ptr failure;
    try {
        // A named function, not a temporary lambda: GCC 12 destroys converted temporaries of a
        // co_await expression twice.
        std::function<void(double)> onProgress = [dialog](double value) {
            if (dialog)
                dialog->setProgress(value);
        };
        co_await Kernel::ensureComponent(kind, std::move(onProgress));
    } catch (...) {
        failure = std::current_exception();
    }
    if (dialog)
        dialog->end();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace kes
