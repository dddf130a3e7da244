#include "app/services/updates/updater.h"

#include "app/build_settings.h"
#include "app/services/api.h"
#include "app/services/log/log_categories.h"
#include "app/services/updates/update_check.h"
#include "app/services/updates/update_error.h"
#include "app/services/updates/update_install.h"
#include "app/services/updates/update_version.h"
#include "app/timing.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QUrl>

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
    if (!answer) {
        qCInfo(logs::update) << "check: no answer";
        co_return CheckResult{};
    }
    CheckResult result{true, update::offeredUpdate(*answer, isInstalled(), settings::appVersion())};
    qCInfo(logs::update).noquote() << "check: running" << settings::appVersion() << "offered"
                                   << (result.offer ? result.offer->version : QStringLiteral("nothing"));
    co_return result;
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
    qCInfo(logs::update).noquote() << "downloading" << info.version << (info.portable ? "zip" : "installer")
                                   << "from" << QUrl(info.url).path() << info.size << "bytes announced";
    QElapsedTimer took;
    took.start();
    try {
        QString file = co_await update::download(std::move(info), targetDir(), std::move(onProgress));
        qCInfo(logs::update).noquote() << "downloaded and checked after" << took.elapsed() << "ms:" << file;
        co_return file;
    } catch (const UpdateError& e) {
        qCInfo(logs::update).noquote() << "download failed after" << took.elapsed() << "ms:" << e.message();
        throw;
    }
}

QCoro::Task<void> Updater::install(QString file) {
    qCInfo(logs::update).noquote() << "installing" << file;
    co_await update::install(std::move(file), installSystem());
}

QCoro::Task<void> Updater::installPortable(QString file) {
    qCInfo(logs::update).noquote() << "installing the portable copy" << file;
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
