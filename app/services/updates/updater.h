#pragma once
// The client's self-update: check the service for a newer version, download and verify the
// package, hand it to Windows. Static operations over UpdateInfo; failures are UpdateError.
#include "app/services/updates/install_system.h"
#include "app/services/updates/update_download.h"
#include "app/services/updates/update_info.h"
#include "app/services/updates/update_operations.h"

#include <QCoroTask>
#include <QString>
#include <optional>

namespace kes {

class Updater {
  public:
    // The package this copy is offered, or nothing (no update, or the check failed). Never throws.
    static QCoro::Task<std::optional<UpdateInfo>> check();
    // The same check, telling "no update" (answered, no offer) from a check that got no answer.
    struct CheckResult {
        bool answered = false;
        std::optional<UpdateInfo> offer;
    };
    static QCoro::Task<CheckResult> checkService();
    // True when `version` is newer than the client's own version.
    static bool isNewer(const QString& version);
    // True when the running copy was installed by the setup program.
    static bool isInstalled();

    // The system's temporary directory, where packages are kept.
    static QString targetDir();
    // The finished, verified package file; throws kes::UpdateError.
    static QCoro::Task<QString> download(UpdateInfo info, update::ProgressFn onProgress);

    // Runs the package and ends the client; see update_install.h.
    static QCoro::Task<void> install(QString file);
    static QCoro::Task<void> installPortable(QString file);

    // What the installation starts and how it ends the client; nullptr restores the machine's own.
    static void setInstallSystem(update::InstallSystem* system);
    static update::InstallSystem& installSystem();

    // check, download and install as the update dialog uses them.
    static update::Operations operations();
};

} // namespace kes
