#pragma once
// Handing a verified package to Windows: the installer runs silently and elevated; a zip for a
// portable copy is expanded and copied over the application directory by a script that runs
// after the client has ended. Both end the client through the InstallSystem.
#include "app/services/updates/install_system.h"

#include <QCoroTask>
#include <QString>

namespace kes::update {

// Chooses the branch by the ending ".zip" (any case). Returns only if ending the client did not
// stop it (dry run); throws kes::UpdateError, or std::runtime_error when powershell cannot start.
QCoro::Task<void> install(QString file, InstallSystem& system);
QCoro::Task<void> installPortable(QString zip, InstallSystem& system);
QCoro::Task<void> installInstaller(QString installer, InstallSystem& system);

} // namespace kes::update
