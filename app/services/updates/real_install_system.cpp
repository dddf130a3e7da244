#include "app/services/updates/install_system.h"

#include "app/services/process_runner.h"
#include "app/timing.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <cstdlib>
#include <stdexcept>

namespace kes::update {

namespace {

// "powershell" by its full path in the system folder where there is one (Windows), so that no
// powershell.exe beside the client or early in PATH is started instead.
QString resolve(const QString& program) {
    if (program != QLatin1String("powershell"))
        return program;
    const QString root = qEnvironmentVariable("SystemRoot");
    if (root.isEmpty())
        return program;
    const QString full =
        QDir(root).filePath(QStringLiteral("System32/WindowsPowerShell/v1.0/powershell.exe"));
    return QFileInfo(full).isFile() ? QDir::toNativeSeparators(full) : program;
}

class RealInstallSystem final : public InstallSystem {
  public:
    QString applicationDir() override {
        return QDir::toNativeSeparators(QCoreApplication::applicationDirPath());
    }
    QString tempDir() override { return QDir::toNativeSeparators(QDir::tempPath()); }
    QString separator() override { return QString(QDir::separator()); }

    void startDetached(const Launch& launch) override {
        QProcess p;
        p.setProgram(resolve(launch.program));
        p.setArguments(launch.arguments);
        p.setStandardInputFile(QProcess::nullDevice());
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
        if (!p.startDetached())
            throw std::runtime_error(p.errorString().toStdString());
    }

    QCoro::Task<int> expandArchive(QString zip, QString dir) override {
        const Launch launch = expandLaunch(zip, dir);
        QProcess p;
        p.setStandardInputFile(QProcess::nullDevice());
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
        p.setProgram(resolve(launch.program));
        p.setArguments(launch.arguments);
        p.start();
        // A program that cannot start is told as soon as the process says so (QCoro's start
        // would wait out 30 s for a start signal that never comes).
        const bool finished = co_await processEnded(p, kes::time::scaled(timing::kUpdateExpandLimit));
        if (finished && p.error() == QProcess::FailedToStart)
            throw std::runtime_error(p.errorString().toStdString());
        if (!finished) {
            p.kill();
            co_await processEnded(p, kes::time::scaled(timing::kUpdateExpandKillWait));
            co_return -1;
        }
        co_return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    platform::SignatureCheck checkSignature(const QString& file) override {
        return platform::verifyAuthenticode(QDir::toNativeSeparators(file).toStdString());
    }

    void endApplication(int code) override {
        if (QCoreApplication::instance())
            QCoreApplication::exit(code);
        else
            std::exit(code);
    }
};

} // namespace

InstallSystem& realInstallSystem() {
    static RealInstallSystem system;
    return system;
}

} // namespace kes::update
