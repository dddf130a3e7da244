#include "app/pages/settings_controller.h"

#include "app/build_settings.h"
#include "app/platform/save_location.h"
#include "app/services/api.h"
#include "app/services/clipboard.h"
#include "app/services/log/diagnostics.h"
#include "app/services/net/reply.h"
#include "app/services/url_opener.h"
#include "app/shell/shell_state.h"

#include <QDir>
#include <QUrl>

namespace kes {

SettingsController::SettingsController(QObject* parent) : PageController(parent) {
    connect(this, &PageController::shellChanged, this, &SettingsController::followUpdateDialog);
    connect(this, &PageController::shellChanged, this, &SettingsController::followTab);
}

// Coming back to the settings shows the settings, not the preferences left open there.
void SettingsController::followTab() {
    disconnect(tabWatch_);
    if (ShellState* frame = shell())
        tabWatch_ = connect(frame, &ShellState::tabChanged, this, [this, frame] {
            if (frame->tab() != Page::Settings)
                closePreferences();
        });
}

void SettingsController::openPreferences() {
    if (preferencesOpen_ || !shown())
        return;
    preferencesOpen_ = true;
    emit preferencesOpenChanged();
}

void SettingsController::closePreferences() {
    if (!preferencesOpen_)
        return;
    preferencesOpen_ = false;
    emit preferencesOpenChanged();
}

// The spinner goes when the frame's update dialog has closed.
void SettingsController::followUpdateDialog() {
    disconnect(updateDialogWatch_);
    if (ShellState* frame = shell())
        updateDialogWatch_ = connect(frame, &ShellState::updateDialogOpenChanged, this, [this, frame] {
            if (!frame->updateDialogOpen() && checkingUpdate_) {
                checkingUpdate_ = false;
                emit checkingUpdateChanged();
            }
        });
}

QString SettingsController::email() const {
    const QString e = user().email;
    return e.isEmpty() ? QStringLiteral("-") : e;
}

bool SettingsController::member() const {
    return user().member;
}

QString SettingsController::membershipLine() const {
    return user().settingsLine;
}

QString SettingsController::updateSubtitle() const {
    return QStringLiteral("当前版本 v") + settings::appVersion();
}

QString SettingsController::supportEmail() const {
    return settings::supportEmail();
}

QString SettingsController::websiteHost() const {
    return QUrl(settings::serviceOrigin()).host();
}

QString SettingsController::versionText() const {
    return QStringLiteral("红隼加速器 v") + settings::appVersion();
}

void SettingsController::checkUpdate() {
    if (checkingUpdate_ || !shown())
        return;
    checkingUpdate_ = true;
    emit checkingUpdateChanged();
    shell()->openUpdateDialog();
}

void SettingsController::showDevices() {
    if (fetching_)
        return;
    fetching_ = true;
    fetchDevices(this);
}

QCoro::Task<void> SettingsController::fetchDevices(QPointer<SettingsController> self) {
    const QJsonObject answer = co_await Api::devices();
    if (!self)
        co_return;
    self->fetching_ = false;
    if (!self->shown())
        co_return;
    if (!reply::isOk(answer)) {
        self->toast(QStringLiteral("获取设备列表失败，请检查网络"));
        co_return;
    }
    self->devices_.reset(DevicesModel::parse(answer.value(QLatin1String("devices"))));
    if (!self->devicesOpen_) {
        self->devicesOpen_ = true;
        emit self->devicesOpenChanged();
    }
    emit self->devicesShown();
}

void SettingsController::closeDevices() {
    if (!devicesOpen_)
        return;
    devicesOpen_ = false;
    emit devicesOpenChanged();
}

void SettingsController::signOutDevice(int row) {
    if (row < 0 || row >= devices_.count() || !devices_.devices().at(row).canSignOut())
        return;
    revoke(this, *devices_.devices().at(row).id);
}

QCoro::Task<void> SettingsController::revoke(QPointer<SettingsController> self, qint64 id) {
    const bool ok = co_await Api::revokeDevice(id);
    if (!self || !self->shown())
        co_return;
    if (ok) {
        self->devices_.remove(id);
        self->toast(QStringLiteral("已下线该设备"));
    } else {
        self->toast(QStringLiteral("操作失败，请重试"));
    }
}

void SettingsController::copySupportEmail() {
    if (Clipboard::setText(settings::supportEmail()))
        toast(QStringLiteral("客服邮箱已复制"));
}

void SettingsController::openWebsite() {
    UrlOpener::open(settings::serviceOrigin());
}

void SettingsController::openTerms() {
    UrlOpener::open(settings::serviceOrigin() + QStringLiteral("/terms"));
}

void SettingsController::exportDiagnostics() {
    if (exporting_ || !shown())
        return;
    const std::optional<QString> file =
        platform::askSaveLocation(diag::suggestedFileName(), QStringLiteral("zip"));
    if (!file)
        return; // the user changed their mind
    exporting_ = true;
    writeDiagnostics(this, *file);
}

QCoro::Task<void> SettingsController::writeDiagnostics(QPointer<SettingsController> self, QString file) {
    const std::optional<QString> problem = co_await diag::writeDiagnostics(file);
    if (!self)
        co_return;
    self->exporting_ = false;
    emit self->diagnosticsWritten(file, !problem);
    if (!self->shown())
        co_return;
    self->toast(problem ? QStringLiteral("诊断信息导出失败，请换一个位置重试")
                        : QStringLiteral("诊断信息已导出到 ") + QDir::toNativeSeparators(file));
}

void SettingsController::logoutConfirmed(bool yes) {
    if (yes && shown())
        shell()->logout();
}

} // namespace kes
