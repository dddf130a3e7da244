#include "app/screens/update_dialog_controller.h"

#include "app/build_settings.h"
#include "app/services/steady_ms.h"
#include "app/services/updates/update_error.h"
#include "app/services/updates/updater.h"
#include "app/timing.h"

#include <exception>

namespace kes {

namespace {
constexpr double kMiB = 1024.0 * 1024.0;
} // namespace

UpdateDialogController::UpdateDialogController(QObject* parent)
    : UpdateDialogController(Updater::operations(), settings::appVersion(), {}, parent) {}

UpdateDialogController::UpdateDialogController(update::Operations operations, QString appVersion, Clock clock,
                                               QObject* parent)
    : QObject(parent), ops_(std::move(operations)), appVersion_(std::move(appVersion)),
      clock_(clock ? std::move(clock) : Clock(steadyMs)) {
    startedAt_ = clock_();
}

QString UpdateDialogController::mb(qint64 bytes) {
    return QString::number(static_cast<double>(bytes) / kMiB, 'f', 1) + QStringLiteral(" MB");
}

QString UpdateDialogController::speedText() const {
    const qint64 elapsed = clock_() - startedAt_;
    if (elapsed < timing::kUpdateSpeedShownAfter.count() || received_ <= 0)
        return {};
    const double rate = (static_cast<double>(received_) / 1024.0) / (static_cast<double>(elapsed) / 1000.0);
    const QString text = rate > 1024.0 ? QString::number(rate / 1024.0, 'f', 1) + QStringLiteral(" MB/s")
                                       : QString::number(rate, 'f', 0) + QStringLiteral(" KB/s");
    return QStringLiteral(" · ") + text;
}

double UpdateDialogController::fraction() const {
    const double f = static_cast<double>(received_) / static_cast<double>(total_ > 0 ? total_ : 1);
    return qBound(0.0, f, 1.0);
}

QString UpdateDialogController::progressText() const {
    return QString::number(fraction() * 100.0, 'f', 0) + QStringLiteral("% · ") + mb(received_) +
           QStringLiteral(" / ") + mb(total_) + speedText();
}

QString UpdateDialogController::latestText(const QString& appVersion) {
    return QStringLiteral("当前版本 v") + appVersion + QStringLiteral("，已是最新版本。");
}

QString UpdateDialogController::versionLine(const QString& appVersion, const QString& latest) {
    return QStringLiteral("当前 v") + appVersion + QStringLiteral(" → 最新 v") + latest;
}

QString UpdateDialogController::packageNote(qint64 size) {
    if (size < 1)
        return QStringLiteral("下载完成后自动安装，无需卸载旧版。");
    return QStringLiteral("安装包 ") + mb(size) + QStringLiteral("，下载完成后自动安装，无需卸载旧版。");
}

QString UpdateDialogController::title() const {
    switch (phase_) {
    case Phase::Checking:
        return QStringLiteral("检查更新");
    case Phase::Latest:
        return QStringLiteral("已是最新版本");
    case Phase::Ready:
        return QStringLiteral("发现新版本 v") + (info_ ? info_->version : QString());
    case Phase::Downloading:
        return QStringLiteral("正在下载更新");
    case Phase::Installing:
        return QStringLiteral("正在安装");
    case Phase::Launched:
        return QStringLiteral("即将完成");
    case Phase::Failed:
        return QStringLiteral("更新未完成");
    }
    return {};
}

QString UpdateDialogController::body() const {
    switch (phase_) {
    case Phase::Checking:
        return QStringLiteral("正在检查更新…");
    case Phase::Latest:
        return latestText(appVersion_);
    case Phase::Ready:
        return versionLine(appVersion_, info_ ? info_->version : QString());
    case Phase::Downloading:
        return progressText();
    case Phase::Installing:
        return QStringLiteral("正在准备安装…");
    case Phase::Launched:
        return QStringLiteral("安装程序已启动，应用即将自动关闭并完成更新。");
    case Phase::Failed:
        return error_ ? *error_ : QStringLiteral("更新失败，请稍后重试");
    }
    return {};
}

QString UpdateDialogController::detail() const {
    switch (phase_) {
    case Phase::Ready:
        return packageNote(info_ ? info_->size : 0);
    case Phase::Downloading:
        return QStringLiteral("下载过程中请不要关闭应用，中断后需要重新开始。");
    default:
        return {};
    }
}

bool UpdateDialogController::busy() const {
    return phase_ == Phase::Checking || phase_ == Phase::Installing;
}

QString UpdateDialogController::primaryText() const {
    switch (phase_) {
    case Phase::Latest:
    case Phase::Launched:
        return QStringLiteral("知道了");
    case Phase::Ready:
        return QStringLiteral("立即更新");
    case Phase::Failed:
        return QStringLiteral("重试");
    default:
        return {};
    }
}

QString UpdateDialogController::secondaryText() const {
    switch (phase_) {
    case Phase::Ready:
        return QStringLiteral("稍后");
    case Phase::Failed:
        return QStringLiteral("关闭");
    default:
        return {};
    }
}

bool UpdateDialogController::closable() const {
    return phase_ != Phase::Checking && phase_ != Phase::Downloading && phase_ != Phase::Installing;
}

void UpdateDialogController::setPhase(Phase p) {
    phase_ = p;
    emit changed();
}

void UpdateDialogController::primary() {
    switch (phase_) {
    case Phase::Latest:
    case Phase::Launched:
        close();
        break;
    case Phase::Ready:
        startUpdate();
        break;
    case Phase::Failed:
        check();
        break;
    default:
        break;
    }
}

void UpdateDialogController::secondary() {
    if (!secondaryText().isEmpty())
        close();
}

void UpdateDialogController::close() {
    if (!open_)
        return;
    open_ = false;
    emit closeRequested();
}

void UpdateDialogController::check() {
    if (!open_ || phase_ == Phase::Downloading || phase_ == Phase::Installing)
        return;
    const int generation = ++generation_;
    error_.reset();
    setPhase(Phase::Checking);
    runCheck(QPointer<UpdateDialogController>(this), generation);
}

QCoro::Task<void> UpdateDialogController::runCheck(QPointer<UpdateDialogController> self, int generation) {
    auto operation = self->ops_.check;
    std::optional<UpdateInfo> found;
    try {
        found = co_await operation();
    } catch (...) {
        found.reset(); // the check reports nothing but "no update"
    }
    if (!self || !self->current(generation))
        co_return;
    self->info_ = found;
    self->setPhase(found ? Phase::Ready : Phase::Latest);
}

void UpdateDialogController::startUpdate() {
    if (!open_ || !info_ || phase_ == Phase::Checking || phase_ == Phase::Downloading ||
        phase_ == Phase::Installing)
        return;
    const int generation = ++generation_;
    received_ = 0;
    total_ = info_->size > 0 ? info_->size : 0;
    error_.reset();
    startedAt_ = clock_();
    setPhase(Phase::Downloading);
    runUpdate(QPointer<UpdateDialogController>(this), *info_, generation);
}

QCoro::Task<void> UpdateDialogController::runUpdate(QPointer<UpdateDialogController> self, UpdateInfo info,
                                                    int generation) {
    auto download = self->ops_.download;
    auto install = self->ops_.install;
    std::optional<QString> failure;
    try {
        update::ProgressFn onProgress = [self, generation](qint64 received, qint64 total) {
            if (!self || !self->current(generation))
                return;
            self->received_ = received;
            if (total > 0)
                self->total_ = total;
            emit self->changed();
        };
        const QString file = co_await download(info, onProgress);
        if (!self || !self->current(generation))
            co_return;
        self->setPhase(Phase::Installing);
        co_await install(file);
        if (self && self->current(generation))
            self->setPhase(Phase::Launched);
        co_return;
    } catch (const UpdateError& e) {
        failure = e.message();
    } catch (const std::exception& e) {
        failure = QStringLiteral("更新失败：") + QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("更新失败：") + QStringLiteral("未知错误");
    }
    if (!self || !self->current(generation))
        co_return;
    self->error_ = failure;
    self->setPhase(Phase::Failed);
}

} // namespace kes
