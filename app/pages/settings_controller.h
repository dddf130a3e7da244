#pragma once
// The settings page: the account and membership lines, the frame's update dialog (one at a
// time, the row's spinner while it is open), the devices dialog with signing other devices
// out, the support address, the web site and terms, and the sign-out confirmation's outcome.
#include "app/pages/devices_model.h"
#include "app/pages/page_controller.h"

#include <QCoroTask>
#include <QPointer>

namespace kes {

class SettingsController : public PageController {
    Q_OBJECT
    Q_PROPERTY(QString email READ email NOTIFY accountChanged)
    Q_PROPERTY(bool member READ member NOTIFY accountChanged)
    Q_PROPERTY(QString membershipLine READ membershipLine NOTIFY accountChanged)
    Q_PROPERTY(bool checkingUpdate READ checkingUpdate NOTIFY checkingUpdateChanged)
    Q_PROPERTY(kes::DevicesModel* devices READ devices CONSTANT)
    Q_PROPERTY(bool devicesOpen READ devicesOpen NOTIFY devicesOpenChanged)
    Q_PROPERTY(QString updateSubtitle READ updateSubtitle CONSTANT)
    Q_PROPERTY(QString supportEmail READ supportEmail CONSTANT)
    Q_PROPERTY(QString websiteHost READ websiteHost CONSTANT)
    Q_PROPERTY(QString versionText READ versionText CONSTANT)

  public:
    explicit SettingsController(QObject* parent = nullptr);


    QString email() const; // "-" when absent
    bool member() const;
    QString membershipLine() const; // "年卡 · 2026-12-31 到期" or "未开通会员"
    bool checkingUpdate() const { return checkingUpdate_; }
    DevicesModel* devices() { return &devices_; }
    bool devicesOpen() const { return devicesOpen_; }
    QString updateSubtitle() const;
    QString supportEmail() const;
    QString websiteHost() const;
    QString versionText() const;

    // Has the frame open its update dialog (which checks at once), unless this page's is open.
    Q_INVOKABLE void checkUpdate();
    // Fetches the devices, then opens their dialog (or shows why not).
    Q_INVOKABLE void showDevices();
    Q_INVOKABLE void closeDevices();
    Q_INVOKABLE void signOutDevice(int row);
    Q_INVOKABLE void copySupportEmail();
    Q_INVOKABLE void openWebsite();
    Q_INVOKABLE void openTerms();
    // The sign-out confirmation closed: only "退出" signs out.
    Q_INVOKABLE void logoutConfirmed(bool yes);
    // Asks where, then writes the diagnostics zip there (one at a time) and says how it went.
    Q_INVOKABLE void exportDiagnostics();

  signals:
    void checkingUpdateChanged();
    void devicesOpenChanged();
    void devicesShown(); // for drivers: the dialog opened with a fresh list
    // For drivers: the diagnostics zip was written to `file`, or could not be.
    void diagnosticsWritten(const QString& file, bool ok);

  private:
    static QCoro::Task<void> fetchDevices(QPointer<SettingsController> self);
    static QCoro::Task<void> revoke(QPointer<SettingsController> self, qint64 id);
    static QCoro::Task<void> writeDiagnostics(QPointer<SettingsController> self, QString file);
    void followUpdateDialog();

    QMetaObject::Connection updateDialogWatch_;
    bool checkingUpdate_ = false;
    DevicesModel devices_;
    bool devicesOpen_ = false;
    bool fetching_ = false;
    bool exporting_ = false;
};

} // namespace kes
