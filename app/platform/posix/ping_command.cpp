#include "app/platform/ping_command.h"

#include "app/timing.h"

namespace kes::platform {

QString pingProgram() {
    return QStringLiteral("ping");
}

// iputils ping: -n numeric output (no reverse look-ups), -c count, -W reply wait in seconds
QStringList pingArguments(const QString& host) {
    return {QStringLiteral("-n"),
            QStringLiteral("-c"),
            QStringLiteral("3"),
            QStringLiteral("-W"),
            QString::number(static_cast<double>(timing::kPingEchoWait.count()) / 1000.0),
            host};
}

} // namespace kes::platform
