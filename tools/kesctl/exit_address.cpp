#include "tools/kesctl/exit_address.h"

#include "app/services/connection_guard.h"

namespace kesctl {

QCoro::Task<QJsonValue> currentExitAddress(bool viaProxy) {
    std::optional<QString> seen;
    if (viaProxy) {
        seen = co_await kes::probeExitIpViaProxy();
    } else {
        const QString echo = kes::serviceEchoUrl();
        seen = co_await kes::probeExitIp(echo);
    }
    co_return seen ? QJsonValue(*seen) : QJsonValue();
}

} // namespace kesctl
