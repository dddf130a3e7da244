#include "app/services/updates/dry_run_install_system.h"

#include "app/services/process_runner.h"
#include "app/timing.h"

#include <QDir>
#include <QJsonArray>
#include <QProcess>

namespace kes::update {

namespace {
QJsonObject describe(const QString& event, const Launch& launch) {
    return {{QStringLiteral("event"), event},
            {QStringLiteral("program"), launch.program},
            {QStringLiteral("arguments"), QJsonArray::fromStringList(launch.arguments)}};
}
} // namespace

DryRunInstallSystem::DryRunInstallSystem(Report report, QString applicationDir)
    : report_(std::move(report)), applicationDir_(std::move(applicationDir)) {}

QString DryRunInstallSystem::applicationDir() {
    return applicationDir_.isEmpty() ? realInstallSystem().applicationDir()
                                     : QDir::toNativeSeparators(applicationDir_);
}
QString DryRunInstallSystem::tempDir() {
    return realInstallSystem().tempDir();
}
QString DryRunInstallSystem::separator() {
    return realInstallSystem().separator();
}

void DryRunInstallSystem::startDetached(const Launch& launch) {
    report_(describe(QStringLiteral("would_start"), launch));
}

QCoro::Task<int> DryRunInstallSystem::expandArchive(QString zip, QString dir) {
    report_(describe(QStringLiteral("would_run"), expandLaunch(zip, dir)));
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    const QStringList args = {QStringLiteral("-o"), QStringLiteral("-q"), zip, QStringLiteral("-d"), dir};
    const QString unzip = QStringLiteral("unzip");
    p.start(unzip, args);
    // The same limit as the real expansion; an expander that overruns it counts as failed, one
    // that cannot start is told as soon as the process says so.
    const bool ended = co_await processEnded(p, kes::time::scaled(timing::kUpdateExpandLimit));
    int code = -1;
    if (!ended) {
        p.kill();
        co_await processEnded(p, kes::time::scaled(timing::kUpdateExpandKillWait));
    } else if (p.error() != QProcess::FailedToStart) {
        code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    report_({{QStringLiteral("event"), QStringLiteral("expanded")},
             {QStringLiteral("with"), QStringLiteral("unzip")},
             {QStringLiteral("exit_code"), code}});
    co_return code;
}

platform::SignatureCheck DryRunInstallSystem::checkSignature(const QString& file) {
    const platform::SignatureCheck verdict = realInstallSystem().checkSignature(file);
    report_({{QStringLiteral("event"), QStringLiteral("signature")},
             {QStringLiteral("file"), file},
             {QStringLiteral("verdict"), QString::fromLatin1(platform::signatureCheckName(verdict))},
             {QStringLiteral("why"), QString::fromLatin1(platform::signatureCheckMeaning(verdict))}});
    return verdict;
}

void DryRunInstallSystem::endApplication(int code) {
    report_({{QStringLiteral("event"), QStringLiteral("would_exit")}, {QStringLiteral("code"), code}});
}

} // namespace kes::update
