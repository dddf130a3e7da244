#pragma once
// The toasts of the connect and guard flows, as the tests expect them byte for byte.
#include <QString>

namespace kes::test::toast {

inline const QString kNotVerified = QStringLiteral("连接未通过出网校验，已恢复本地网络，请切换线路重试");
inline const QString kSwitching = QStringLiteral("主线路不稳定，正在切换到 TCP 备用通道…");
inline const QString kFallbackUp = QStringLiteral("已连接 TCP 备用通道");
inline const QString kStartFailed = QStringLiteral("隧道启动失败，请在弹窗中允许管理员权限后重试");
inline const QString kGaveUp = QStringLiteral("自动重连多次失败，已恢复本地网络，请手动切换线路");
inline const QString kLost = QStringLiteral("隧道已断开，正在自动重连…");
inline const QString kBroken = QStringLiteral("线路中断，正在自动重连…");

} // namespace kes::test::toast
