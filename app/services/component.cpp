#include "app/services/component.h"

#include "app/build_settings.h"

#include <QDir>

namespace kes {

ComponentSpec componentSpec(ComponentKind kind) {
    const QString origin = settings::serviceOrigin();
    if (kind == ComponentKind::Tunnel) {
        return {QStringLiteral("wireguard.exe"), origin + QStringLiteral("/downloads/wireguard.exe"),
                QStringLiteral("隧道组件"),      kTunnelMinimumSize,
                kComponentMaximumSize,           settings::wireguardSha256(),
                vpn::Method::KernelReady};
    }
    return {QStringLiteral("sing-box.exe"), origin + QStringLiteral("/downloads/sing-box.exe"),
            QStringLiteral("备用通道组件"), kFallbackMinimumSize,
            kComponentMaximumSize,          settings::singboxSha256(),
            vpn::Method::SingboxReady};
}

QString componentPath(const QString& dir, const QString& fileName) {
    return dir + QDir::separator() + fileName;
}

} // namespace kes
