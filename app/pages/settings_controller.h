#pragma once
// The settings page: the account and membership lines, the update dialog (one at a time), the
// devices dialog with signing other devices out, the support address, the web site and terms,
// and the sign-out confirmation's outcome.
#include "app/pages/devices_model.h"
#include "app/pages/page_controller.h"
#include "app/screens/update_dialog_controller.h"

#include <QCoroTask>
#include <QPointer>
#include <functional>

namespace kes {

class SettingsController : public PageController {
    Q_OBJECT
    Q_PROPERTY(QString email READ email NOTIFY accountChanged)
    Q_PROPERTY(bool member READ member NOTIFY accountChanged)
    Q_PROPERTY(QString membershipLine READ membershipLine NOTIFY accountChanged)
    Q_PROPERTY(bool checkingUpdate READ checkingUpdate NOTIFY updateDialogChanged)
    Q_PROPERTY(kes::UpdateDialogController* updateDialog READ updateDialog NOTIFY updateDialogChanged)
    Q_PROPERTY(kes::DevicesModel* devices READ devices CONSTANT)
    Q_PROPERTY(bool devicesOpen READ devicesOpen NOTIFY devicesOpenChanged)
    Q_PROPERTY(QString updateSubtitle READ updateSubtitle CONSTANT)
    Q_PROPERTY(QString supportEmail READ supportEmail CONSTANT)
    Q_PROPERTY(QString websiteHost READ websiteHost CONSTANT)
    Q_PROPERTY(QString versionText READ versionText CONSTANT)

  public:
    using DialogFactory = std::function<UpdateDialogController*(QObject* parent)>;

    explicit SettingsController(QObject* parent = nullptr);

    // Tests give the update dialog operations of their own.
    void setDialogFactory(DialogFactory factory) { dialogFactory_ = std::move(factory); }

    QString email() const; // "-" when absent
    bool member() const;
    QString membershipLine() const; // "年卡 · 2026-12-31 到期" or "未开通会员"
    bool checkingUpdate() const { return dialog_ != nullptr; }
    UpdateDialogController* updateDialog() const { return dialog_; }
    DevicesModel* devices() { return &devices_; }
    bool devicesOpen() const { return devicesOpen_; }
    QString updateSubtitle() const;
    QString supportEmail() const;
    QString websiteHost() const;
    QString versionText() const;

    // Opens the update dialog, unless one is open already; it checks at once.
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

  signals:
    void updateDialogChanged();
    void devicesOpenChanged();
    void devicesShown(); // for drivers: the dialog opened with a fresh list

  private:
    static QCoro::Task<void> fetchDevices(QPointer<SettingsController> self);
    static QCoro::Task<void> revoke(QPointer<SettingsController> self, qint64 id);
    void closeUpdateDialog();

    DialogFactory dialogFactory_;
    QPointer<UpdateDialogController> dialog_;
    DevicesModel devices_;
    bool devicesOpen_ = false;
    bool fetching_ = false;
};

} // namespace kes
