#pragma once
// The client's build settings. Test builds may override each from the environment variable of
// the same name (KES_SERVICE_ORIGIN, KES_EXTRA_CA, ...), so tests can point at a devservice.
#include <QString>

namespace kes::settings {

QString serviceOrigin(); // scheme and host, no trailing slash
QString supportEmail();
QString publicIpEchoUrl();
QString connectivityCheckUrl();
QString appVersion(); // "1.2.31"
QString wireguardSha256();
QString singboxSha256();
// "qt" moves large downloads through Qt's network layer even where libcurl is built in (test
// builds run the download tests through both); anything else: the best the build has.
QString fileTransferEngine();
QString extraCaPath(); // dev builds only; empty otherwise

} // namespace kes::settings
