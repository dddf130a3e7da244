#include "app/build_settings.h"

#include "common/component_digests.h"

#include <QByteArray>

namespace kes::settings {

namespace {
QString pick(const char* envName, const char* built) {
#ifdef KES_TEST_HOOKS
    QByteArray env = qgetenv(envName);
    if (!env.isEmpty())
        return QString::fromUtf8(env);
#else
    (void)envName;
#endif
    return QString::fromUtf8(built);
}
} // namespace

QString serviceOrigin() {
    QString o = pick("KES_SERVICE_ORIGIN", KES_SERVICE_ORIGIN);
    while (o.endsWith(u'/'))
        o.chop(1);
    return o;
}
QString supportEmail() {
    return pick("KES_SUPPORT_EMAIL", KES_SUPPORT_EMAIL);
}
QString publicIpEchoUrl() {
    return pick("KES_PUBLIC_IP_ECHO_URL", KES_PUBLIC_IP_ECHO_URL);
}
QString connectivityCheckUrl() {
    return pick("KES_CONNECTIVITY_CHECK_URL", KES_CONNECTIVITY_CHECK_URL);
}
QString appVersion() {
    return pick("KES_APP_VERSION", KES_APP_VERSION);
}
QString wireguardSha256() {
    return QString::fromStdString(expectedWireguardSha256());
}
QString singboxSha256() {
    return QString::fromStdString(expectedSingboxSha256());
}
QString fileTransferEngine() {
    return pick("KES_FILE_TRANSFER", "");
}
QString extraCaPath() {
    return pick("KES_EXTRA_CA", KES_EXTRA_CA);
}

} // namespace kes::settings
