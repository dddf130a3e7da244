// kesctl update check | download | install | dialog [--dry-run] [--app-dir DIR] [--later] [PACKAGE]
//   check      what the service offers this copy
//   download   check, then fetch and verify the package (resumes a partial file), with a
//              progress bar on stderr
//   install    install PACKAGE, or check and download first; --dry-run starts nothing, ends
//              nothing and reports each step (the portable script is still written)
//   dialog     the update dialog's controller through its phases, each printed as it is
//              entered: an offered update is installed ("立即更新", --later: "稍后"), a
//              failure is closed ("关闭")
#include "tools/kesctl/command.h"
#include "tools/kesctl/output.h"
#include "tools/kesctl/update_dialog_driver.h"

#include "app/build_settings.h"
#include "app/screens/update_dialog_controller.h"
#include "app/services/net/exchange_failure.h"
#include "app/services/net/reply.h"
#include "app/services/updates/dry_run_install_system.h"
#include "app/services/updates/update_error.h"
#include "app/services/updates/updater.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <cstdio>
#include <stdexcept>

namespace kesctl {

namespace {

const QString kCmd = QStringLiteral("update");

QJsonObject describe(const kes::UpdateInfo& info) {
    QJsonObject o{{QStringLiteral("version"), info.version},
                  {QStringLiteral("url"), info.url},
                  {QStringLiteral("size"), info.size},
                  {QStringLiteral("portable"), info.portable}};
    o.insert(QStringLiteral("md5"), info.md5 ? QJsonValue(*info.md5) : QJsonValue());
    o.insert(QStringLiteral("sha256"), info.sha256 ? QJsonValue(*info.sha256) : QJsonValue());
    return o;
}

// A one-line bar on stderr, redrawn at most ten times a second and once at the end.
class ProgressBar {
  public:
    ProgressBar() { clock_.start(); }
    void show(qint64 received, qint64 total) {
        received_ = received;
        total_ = total;
        if (drawn_.isValid() && drawn_.elapsed() < 100)
            return;
        draw();
    }
    void finish() {
        if (!drawn_.isValid())
            return;
        draw();
        std::fputs("\n", stderr);
    }

  private:
    void draw() {
        drawn_.start();
        const double fraction = qBound(0.0, double(received_) / double(total_ > 0 ? total_ : 1), 1.0);
        constexpr int width = 30;
        const int filled = static_cast<int>(fraction * width);
        QString line = QStringLiteral("\r[") + QString(filled, QChar('#')) +
                       QString(width - filled, QChar(' ')) + QStringLiteral("] ") +
                       QString::number(fraction * 100.0, 'f', 0) + QStringLiteral("% · ") +
                       kes::UpdateDialogController::mb(received_) + QStringLiteral(" / ") +
                       kes::UpdateDialogController::mb(total_);
        const qint64 ms = clock_.elapsed();
        if (ms >= 600 && received_ > 0) {
            const double rate = (double(received_) / 1024.0) / (double(ms) / 1000.0);
            line += rate > 1024.0 ? QStringLiteral(" · %1 MB/s").arg(rate / 1024.0, 0, 'f', 1)
                                  : QStringLiteral(" · %1 KB/s").arg(rate, 0, 'f', 0);
        }
        line += QStringLiteral("   ");
        const QByteArray bytes = line.toUtf8();
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
        std::fflush(stderr);
    }

    QElapsedTimer clock_;
    QElapsedTimer drawn_;
    qint64 received_ = 0;
    qint64 total_ = 0;
};

// A check that got no answer is printed as a failure, not as "no update".
QCoro::Task<kes::Updater::CheckResult> checkAndPrint() {
    const kes::Updater::CheckResult result = co_await kes::Updater::checkService();
    if (!result.answered) {
        // no answer is not "no update"
        const std::optional<kes::net::ExchangeFailure> failure = kes::net::lastFailure();
        printFailure(kCmd, failure && failure->timedOut ? kes::reply::kTimeoutText : kes::reply::kNetworkText,
                     failure ? failure->text() : QString(),
                     {{QStringLiteral("action"), QStringLiteral("check")}});
        co_return result;
    }
    const std::optional<kes::UpdateInfo>& info = result.offer;
    QJsonObject line{{QStringLiteral("action"), QStringLiteral("check")},
                     {QStringLiteral("ok"), true},
                     {QStringLiteral("current"), kes::settings::appVersion()},
                     {QStringLiteral("available"), info.has_value()}};
    if (info)
        line.insert(QStringLiteral("update"), describe(*info));
    printLine(kCmd, line);
    co_return result;
}

// The package file, or empty after printing the failure. For an install, the package an earlier
// `update download` left is taken when it still is the offered one.
QCoro::Task<QString> downloadAndPrint(kes::UpdateInfo info, bool reuse) {
    if (reuse) {
        if (const std::optional<QString> kept =
                kes::update::downloadedPackage(info, kes::Updater::targetDir())) {
            printLine(kCmd, {{QStringLiteral("action"), QStringLiteral("download")},
                             {QStringLiteral("ok"), true},
                             {QStringLiteral("file"), *kept},
                             {QStringLiteral("bytes"), QFileInfo(*kept).size()},
                             {QStringLiteral("reused"), true}});
            co_return *kept;
        }
    }
    ProgressBar bar;
    QElapsedTimer clock;
    clock.start();
    QString file;
    try {
        file = co_await kes::Updater::download(info, [&bar](qint64 r, qint64 t) { bar.show(r, t); });
    } catch (const kes::UpdateError& e) {
        bar.finish();
        printFailure(kCmd, e.message(), {}, {{QStringLiteral("action"), QStringLiteral("download")}});
        co_return QString();
    }
    bar.finish();
    printLine(kCmd, {{QStringLiteral("action"), QStringLiteral("download")},
                     {QStringLiteral("ok"), true},
                     {QStringLiteral("file"), file},
                     {QStringLiteral("bytes"), QFileInfo(file).size()},
                     {QStringLiteral("ms"), clock.elapsed()}});
    co_return file;
}

QCoro::Task<int> run(Context& context) {
    QStringList args = context.args;
    const QString action = args.isEmpty() ? QString() : args.takeFirst();
    bool dryRun = false;
    bool later = false;
    QString appDir;
    QString package;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        if (a == QLatin1String("--dry-run"))
            dryRun = true;
        else if (a == QLatin1String("--later"))
            later = true;
        else if (a == QLatin1String("--app-dir"))
            appDir = args.takeFirst();
        else
            package = a;
    }

    if (action == QLatin1String("check"))
        co_return (co_await checkAndPrint()).answered ? kOk : kFailed;
    if (action != QLatin1String("download") && action != QLatin1String("install") &&
        action != QLatin1String("dialog"))
        co_return refuse(context, QStringLiteral("no such action: ") + action);

    kes::update::DryRunInstallSystem dry(
        [](const QJsonObject& step) {
            QJsonObject line = step;
            line.insert(QStringLiteral("action"), QStringLiteral("install"));
            printLine(kCmd, line);
        },
        appDir);
    if (action == QLatin1String("dialog")) {
        if (dryRun)
            kes::Updater::setInstallSystem(&dry);
        const int code = co_await driveUpdateDialog({later});
        kes::Updater::setInstallSystem(nullptr);
        co_return code;
    }

    if (package.isEmpty()) {
        const kes::Updater::CheckResult checked = co_await checkAndPrint();
        if (!checked.offer)
            co_return checked.answered&& action == QLatin1String("download") ? kOk : kFailed;
        package = co_await downloadAndPrint(*checked.offer, action == QLatin1String("install"));
        if (package.isEmpty())
            co_return kFailed;
    }
    if (action == QLatin1String("download"))
        co_return kOk;

    if (dryRun)
        kes::Updater::setInstallSystem(&dry);
    QString failure;
    try {
        co_await kes::Updater::install(package);
    } catch (const kes::UpdateError& e) {
        failure = e.message();
    } catch (const std::exception& e) {
        failure = QStringLiteral("更新失败：") + QString::fromUtf8(e.what());
    }
    kes::Updater::setInstallSystem(nullptr);
    if (!failure.isEmpty()) {
        printFailure(kCmd, failure, {}, {{QStringLiteral("action"), QStringLiteral("install")}});
        co_return kFailed;
    }
    printLine(kCmd, {{QStringLiteral("action"), QStringLiteral("install")},
                     {QStringLiteral("ok"), true},
                     {QStringLiteral("dry_run"), dryRun}});
    co_return kOk;
}

} // namespace

Command cmd_update() {
    return {"update", "check|download|install|dialog [--dry-run] [--app-dir <dir>] [--later] [<package>]",
            "self-update: what is offered, fetch and verify it, install it (--dry-run starts nothing); "
            "dialog drives the update dialog through its phases as its buttons are pressed, one JSON line "
            "per phase (an offer is installed, or put off with --later; a failure is closed)",
            &run};
}

} // namespace kesctl
