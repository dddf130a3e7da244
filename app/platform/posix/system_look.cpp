// Linux: the desktop portal's "color-scheme" (org.freedesktop.appearance), 1 for dark, where a
// portal runs on the session bus; anything else, or no portal, is no setting (light).
#include "app/platform/system_look.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>

namespace kes::platform {

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kSettings = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
constexpr int kReadLimitMs = 500; // a portal that does not answer by then is taken as none

// The portal wraps the value in a variant, older ones in two.
QVariant unwrap(QVariant v) {
    while (v.canConvert<QDBusVariant>() && v.userType() == qMetaTypeId<QDBusVariant>())
        v = v.value<QDBusVariant>().variant();
    return v;
}

std::optional<bool> fromScheme(const QVariant& value) {
    bool ok = false;
    const uint scheme = unwrap(value).toUInt(&ok);
    if (!ok)
        return std::nullopt;
    if (scheme == 1)
        return true;
    if (scheme == 2)
        return false;
    return std::nullopt; // 0: no preference
}

// Receives the portal's SettingChanged signal.
class PortalListener final : public QObject {
    Q_OBJECT
  public:
    PortalListener(QObject* parent, void (*changed)()) : QObject(parent), changed_(changed) {}
  public slots:
    void settingChanged(const QString& ns, const QString& key, const QDBusVariant&) {
        if (ns == kNamespace && key == kKey)
            changed_();
    }

  private:
    void (*changed_)();
};
} // namespace

std::optional<bool> systemPrefersDark() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Only a portal already running: asking the bus to start one could take its whole time-out.
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(kService))
        return std::nullopt;
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kSettings, QStringLiteral("Read"));
    call << kNamespace << kKey;
    const QDBusMessage reply = bus.call(call, QDBus::Block, kReadLimitMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    return fromScheme(reply.arguments().constFirst());
}

void watchSystemLook(QObject* context, void (*changed)()) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    auto* listener = new PortalListener(context, changed);
    bus.connect(kService, kPath, kSettings, QStringLiteral("SettingChanged"), listener,
                SLOT(settingChanged(QString, QString, QDBusVariant)));
}

} // namespace kes::platform

#include "system_look.moc"
