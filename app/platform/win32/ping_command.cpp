#include "app/platform/ping_command.h"

#include "app/timing.h"

namespace kes::platform {

QString pingProgram() {
    return QStringLiteral("ping");
}

// ping.exe: -n count, -w reply wait in milliseconds
QStringList pingArguments(const QString& host) {
    return {QStringLiteral("-n"), QStringLiteral("3"), QStringLiteral("-w"),
            QString::number(timing::kPingEchoWait.count()), host};
}

} // namespace kes::platform
