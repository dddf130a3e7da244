#pragma once
// The local fallback proxy: sing-box listens here, the system proxy points here, and the
// proxied exit probe goes through here. Fixed at 127.0.0.1:10810; test builds may move the port
// with KES_LOCAL_PROXY_PORT so that tests running side by side do not share it.
#include <QString>

namespace kes {

inline constexpr int kLocalProxyPort = 10810;

QString localProxyHost(); // "127.0.0.1"
int localProxyPort();

} // namespace kes
