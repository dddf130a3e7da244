#pragma once
// The tunnel components: where they live, whether they are there, and getting them there.
// Static only; the one piece of state is the component directory, cached once found.
#include "app/services/component.h"

#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

namespace kes {

class Kernel {
  public:
    Kernel() = delete;

    // The directory the host names, else LOCALAPPDATA + separator + "Kestrel" (created); nothing
    // when neither gives a usable directory.
    static QCoro::Task<std::optional<QString>> dir();

    static QCoro::Task<bool> ready();
    static QCoro::Task<bool> singboxReady();
    static QCoro::Task<bool> isReady(ComponentKind kind);

    // Complete once the component is present; fail with KernelError. `onProgress` gets 0.0-1.0
    // while a download runs.
    static QCoro::Task<void> ensure(std::function<void(double)> onProgress);
    static QCoro::Task<void> ensureSingbox(std::function<void(double)> onProgress);
    static QCoro::Task<void> ensureComponent(ComponentKind kind, std::function<void(double)> onProgress);

    // Drops the cached directory (tests; the cache otherwise lives for the process).
    static void forgetDirectory();
};

} // namespace kes
