#include "app/shell/tray_menu.h"

namespace kes {

TrayLook trayLook(const TrayInput& in) {
    if (in.healing || in.phase == Phase::Connecting || in.phase == Phase::Disconnecting)
        return TrayLook::Busy;
    return in.phase == Phase::Connected ? TrayLook::On : TrayLook::Off;
}

QString trayTooltip(const TrayInput& in) {
    QStringList parts{QStringLiteral("红隼加速器")};
    if (in.signedIn && !in.statusText.isEmpty())
        parts << in.statusText;
    if (in.signedIn && !in.lineName.isEmpty())
        parts << in.lineName;
    return parts.join(QStringLiteral(" · "));
}

QList<TrayEntry> trayMenu(const TrayInput& in) {
    using A = TrayEntry::Action;
    QList<TrayEntry> out{{A::ShowWindow, QStringLiteral("显示主窗口")}};
    if (in.signedIn) {
        out.append({A::Separator});
        TrayEntry toggle{A::ToggleConnect,
                         in.phase == Phase::Connected ? QStringLiteral("断开") : QStringLiteral("连接")};
        toggle.enabled = !in.connectBusy;
        out.append(toggle);
        if (!in.frequent.isEmpty())
            out.append({A::Separator});
        for (const TrayLine& line : in.frequent.mid(0, kTrayLines)) {
            TrayEntry e{A::PickLine, line.name, line.id, true, line.id == in.currentId};
            e.enabled = !in.connectBusy; // a tile takes no tap while a connection changes either
            out.append(e);
        }
    }
    out.append({A::Separator});
    out.append({A::Quit, QStringLiteral("退出")});
    return out;
}

} // namespace kes
