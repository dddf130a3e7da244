#include "app/services/updates/update_install.h"

#include "app/services/precise_timer.h"
#include "app/services/updates/update_error.h"
#include "app/timing.h"

#include <QCoroTimer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace kes::update {

namespace {
const QString kExpandFailed = QStringLiteral("更新包解压失败，请到官网手动下载");
const QString kBadContent = QStringLiteral("更新包内容异常，请到官网手动下载");
const QString kBadSignature = QStringLiteral("安装包签名无效，已停止更新，请到官网手动下载");

// A program that is about to run with the user's rights (or elevated) must carry a valid
// signature where the platform can tell; the Linux stand-in cannot and says so.
void requireSignature(InstallSystem& system, const QString& program) {
    const platform::SignatureCheck verdict = system.checkSignature(program);
    if (verdict != platform::SignatureCheck::Trusted && verdict != platform::SignatureCheck::Unavailable)
        throw UpdateError(kBadSignature);
}

QString millis() {
    return QString::number(QDateTime::currentMSecsSinceEpoch());
}
} // namespace

QCoro::Task<void> install(QString file, InstallSystem& system) {
    if (file.toLower().endsWith(QStringLiteral(".zip")))
        co_await installPortable(file, system);
    else
        co_await installInstaller(file, system);
}

QCoro::Task<void> installInstaller(QString installer, InstallSystem& system) {
    requireSignature(system, installer);
    system.startDetached(installerLaunch(installer));
    co_await pauseFor(kes::time::scaled(timing::kInstallerExitDelay));
    system.endApplication(0);
}

QCoro::Task<void> installPortable(QString zip, InstallSystem& system) {
    const QString appDir = system.applicationDir();
    const QString sep = system.separator();
    const QString expansionDir = system.tempDir() + sep + QStringLiteral("kes-new-") + millis();
    if (!QDir().mkpath(expansionDir))
        throw UpdateError(kExpandFailed);

    const int code = co_await system.expandArchive(zip, expansionDir);
    if (code != 0)
        throw UpdateError(kExpandFailed);
    const QString newExe = QDir(expansionDir).filePath(QStringLiteral("kestrel.exe"));
    if (!QFileInfo(newExe).isFile())
        throw UpdateError(kBadContent);
    requireSignature(system, newExe);

    const QString scriptPath =
        system.tempDir() + sep + QStringLiteral("kes-update-") + millis() + QStringLiteral(".ps1");
    const QByteArray script = portableScript(expansionDir, appDir, sep);
    QFile f(scriptPath);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(script) != script.size() || !f.flush())
        throw std::runtime_error("无法写入更新脚本");
    f.close();

    system.startDetached(scriptLaunch(scriptPath));
    co_await pauseFor(kes::time::scaled(timing::kPortableExitDelay));
    system.endApplication(0);
}

} // namespace kes::update
