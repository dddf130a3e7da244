#pragma once
// The user's choices of how the program lives on the desktop, kept in the preference file beside
// the token: what closing the window does, starting at sign-in, connecting at start and the look.
// Each is one text among a few; a missing, damaged or unknown value reads as the default, and the
// next change writes a good one. Every instance reads the file itself and hears every other
// instance's change, so the views, the tray and kesctl agree. Turning "开机自动启动" on or off
// has the host register or remove the start at sign-in; when it cannot, the choice goes back.
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <optional>

namespace kes {

class Preferences : public QObject {
    Q_OBJECT
    // "quit" (the default: the program ends, the tunnel stays up) or "tray" (the window hides).
    Q_PROPERTY(QString closeAction READ closeAction WRITE setCloseAction NOTIFY closeActionChanged)
    Q_PROPERTY(bool autostart READ autostart WRITE setAutostart NOTIFY autostartChanged)
    Q_PROPERTY(bool autoConnect READ autoConnect WRITE setAutoConnect NOTIFY autoConnectChanged)
    // "light" (the default), "dark" or "system".
    Q_PROPERTY(QString appearance READ appearance WRITE setAppearance NOTIFY appearanceChanged)
    // The choices as the page shows them: [{ value, label }], in the page's order.
    Q_PROPERTY(QVariantList closeActionChoices READ closeActionChoices CONSTANT)
    Q_PROPERTY(QVariantList appearanceChoices READ appearanceChoices CONSTANT)

  public:
    explicit Preferences(QObject* parent = nullptr);

    // The names kesctl knows, in its order, and the values each takes (the first is the default).
    static QStringList names();
    static QStringList valuesOf(const QString& name); // empty for an unknown name
    // The stored value, or the default where it is missing or not one of the values; nullopt for
    // an unknown name.
    static std::optional<QString> value(const QString& name);
    // false (and nothing written) for an unknown name or a value it does not take. Throws
    // kes::StoreError when the file cannot be written.
    static bool setValue(const QString& name, const QString& value);

    QString closeAction() const;
    void setCloseAction(const QString& action);
    bool closeToTray() const;
    bool autostart() const;
    void setAutostart(bool on);
    bool autoConnect() const;
    void setAutoConnect(bool on);
    QString appearance() const;
    void setAppearance(const QString& look);
    static QVariantList closeActionChoices();
    static QVariantList appearanceChoices();

  signals:
    void closeActionChanged();
    void autostartChanged();
    void autoConnectChanged();
    void appearanceChanged();
    // A write failed (disk full, no permission); the value stays as it was.
    void writeFailed(const QString& reason);
    // The host could not register (or remove) the start at sign-in: the choice went back.
    void autostartRefused();

  private:
    void set(const QString& name, const QString& value);
    void announce(const QString& name);
    static QCoro::Task<void> applyAutostart(QPointer<Preferences> self, bool on);
};

} // namespace kes
