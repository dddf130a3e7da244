#include "app/services/updates/updater.h"

#include "app/build_settings.h"
#include "app/services/api.h"
#include "app/services/updates/update_check.h"
#include "app/services/updates/update_install.h"
#include "app/services/updates/update_version.h"
#include "app/timing.h"

#include <QCoreApplication>
#include <QDir>

namespace kes {

namespace {
update::InstallSystem* chosenSystem = nullptr;
} // namespace

QCoro::Task<std::optional<UpdateInfo>> Updater::check() {
    co_return (co_await checkService()).offer;
}

QCoro::Task<Updater::CheckResult> Updater::checkService() {
    // The version request has no time limit of its own; the check gives it one, so that a
    // service that keeps the connection open without answering cannot hold the dialog in
    // "checking" (the request is withdrawn then, not left running).
    const auto limit = kes::time::scaled(timing::kUpdateCheckLimit);
    const std::optional<QJsonObject> answer = co_await Api::latestVersion(limit);
    if (!answer)
        co_return CheckResult{};
    co_return CheckResult{true, update::offeredUpdate(*answer, isInstalled(), settings::appVersion())};
}

bool Updater::isNewer(const QString& version) {
    return update::isNewer(version, settings::appVersion());
}

bool Updater::isInstalled() {
    if (!QCoreApplication::instance())
        return false;
    return update::isInstalledIn(QCoreApplication::applicationDirPath());
}

QString Updater::targetDir() {
    return QDir::tempPath();
}

QCoro::Task<QString> Updater::download(UpdateInfo info, update::ProgressFn onProgress) {
    co_return co_await update::download(std::move(info), targetDir(), std::move(onProgress));
}

QCoro::Task<void> Updater::install(QString file) {
    co_await update::install(std::move(file), installSystem());
}

QCoro::Task<void> Updater::installPortable(QString file) {
    co_await update::installPortable(std::move(file), installSystem());
}

void Updater::setInstallSystem(update::InstallSystem* system) {
    chosenSystem = system;
}

update::InstallSystem& Updater::installSystem() {
    return chosenSystem ? *chosenSystem : update::realInstallSystem();
}

update::Operations Updater::operations() {
    return {[] { return Updater::check(); },
            [](UpdateInfo info, update::ProgressFn onProgress) {
                return Updater::download(std::move(info), std::move(onProgress));
            },
            [](QString file) { return Updater::install(std::move(file)); }};
}

} // namespace kes
