#include "app/services/local_proxy.h"

#include <QByteArray>

namespace kes {

QString localProxyHost() {
    return QStringLiteral("127.0.0.1");
}

int localProxyPort() {
#ifdef KES_TEST_HOOKS
    bool ok = false;
    int port = qEnvironmentVariableIntValue("KES_LOCAL_PROXY_PORT", &ok);
    if (ok && port > 0 && port < 65536)
        return port;
#endif
    return kLocalProxyPort;
}

} // namespace kes
