#pragma once
// The settings page: the account and membership lines, the preferences shown in its place, the frame's update dialog (one at a
// time, the row's spinner while it is open), the devices dialog with signing other devices
// out, the support address, the web site and terms, and the sign-out confirmation's outcome.
#include "app/pages/devices_model.h"
#include "app/pages/page_controller.h"

#include <QCoroTask>
#include <QPointer>

namespace kes {

// The base is named in full so that the QML type registrar finds it (the tooling then knows
// every property this type inherits).
class SettingsController : public kes::PageController {
    Q_OBJECT
    Q_PROPERTY(QString email READ email NOTIFY accountChanged FINAL)
    Q_PROPERTY(bool member READ member NOTIFY accountChanged FINAL)
    Q_PROPERTY(QString membershipLine READ membershipLine NOTIFY accountChanged FINAL)
    Q_PROPERTY(bool checkingUpdate READ checkingUpdate NOTIFY checkingUpdateChanged FINAL)
    Q_PROPERTY(kes::DevicesModel* devices READ devices CONSTANT FINAL)
    Q_PROPERTY(bool devicesOpen READ devicesOpen NOTIFY devicesOpenChanged FINAL)
    Q_PROPERTY(QString updateSubtitle READ updateSubtitle CONSTANT FINAL)
    Q_PROPERTY(QString supportEmail READ supportEmail CONSTANT FINAL)
    Q_PROPERTY(QString websiteHost READ websiteHost CONSTANT FINAL)
    Q_PROPERTY(QString versionText READ versionText CONSTANT FINAL)
    // The preferences are shown in the page's place; leaving the page closes them.
    Q_PROPERTY(bool preferencesOpen READ preferencesOpen NOTIFY preferencesOpenChanged FINAL)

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
    bool preferencesOpen() const { return preferencesOpen_; }

    // Has the frame open its update dialog (which checks at once), unless this page's is open.
    Q_INVOKABLE void checkUpdate();
    // Fetches the devices, then opens their dialog (or shows why not).
    Q_INVOKABLE void showDevices();
    Q_INVOKABLE void closeDevices();
    Q_INVOKABLE void signOutDevice(int row);
    Q_INVOKABLE void copySupportEmail();
    Q_INVOKABLE void openWebsite();
    Q_INVOKABLE void openTerms();
    Q_INVOKABLE void openPreferences();
    Q_INVOKABLE void closePreferences();
    // The sign-out confirmation closed: only "退出" signs out.
    Q_INVOKABLE void logoutConfirmed(bool yes);
    // Asks where, then writes the diagnostics zip there (one at a time) and says how it went.
    Q_INVOKABLE void exportDiagnostics();

  signals:
    void checkingUpdateChanged();
    void devicesOpenChanged();
    void preferencesOpenChanged();
    void devicesShown(); // for drivers: the dialog opened with a fresh list
    // For drivers: the diagnostics zip was written to `file`, or could not be.
    void diagnosticsWritten(const QString& file, bool ok);

  private:
    static QCoro::Task<void> fetchDevices(QPointer<SettingsController> self);
    static QCoro::Task<void> revoke(QPointer<SettingsController> self, qint64 id);
    static QCoro::Task<void> writeDiagnostics(QPointer<SettingsController> self, QString file);
    void followUpdateDialog();
    void followTab();

    QMetaObject::Connection updateDialogWatch_;
    QMetaObject::Connection tabWatch_;
    bool preferencesOpen_ = false;
    bool checkingUpdate_ = false;
    DevicesModel devices_;
    bool devicesOpen_ = false;
    bool fetching_ = false;
    bool exporting_ = false;
};

} // namespace kes
