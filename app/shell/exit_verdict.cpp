#include "app/shell/exit_verdict.h"

namespace kes {

namespace {
bool hasText(const Address& a) {
    return a && !a->isEmpty();
}
} // namespace

bool tunnelHealthy(const Address& baseline, const QList<Address>& addresses, bool reach) {
    QList<QString> kept;
    for (const Address& a : addresses)
        if (hasText(a))
            kept << *a;
    if (hasText(baseline)) {
        for (const QString& a : kept)
            if (a != *baseline)
                return true;
        return false;
    }
    return reach || !kept.isEmpty();
}

bool exitMoved(const Address& baseline, const Address& address) {
    if (!hasText(address))
        return false;
    return !hasText(baseline) || *address != *baseline;
}

Address exitSeen(const Address& baseline, const QList<Address>& addresses) {
    for (const Address& a : addresses)
        if (exitMoved(baseline, a))
            return a;
    return std::nullopt;
}

} // namespace kes
