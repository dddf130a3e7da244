#include "tools/kesctl/command.h"
#include "tools/kesctl/output.h"

#include "app/services/vpn.h"

namespace kesctl {

namespace {
QJsonValue number(const std::optional<std::int64_t>& v) {
    return v ? QJsonValue(static_cast<qint64>(*v)) : QJsonValue();
}

QCoro::Task<int> run(Context&) {
    const QString cmd = QStringLiteral("stats");
    const std::optional<kes::vpn::SessionStats> s = co_await kes::Vpn::stats();
    if (!s) {
        printLine(cmd, {{QStringLiteral("ok"), true}, {QStringLiteral("running"), false}});
        co_return kOk;
    }
    QJsonObject line{{QStringLiteral("ok"), true},
                     {QStringLiteral("running"), true},
                     {QStringLiteral("mode"), QString::fromStdString(s->mode)},
                     {QStringLiteral("started"), number(s->startedSec)}};
    // The proxy keeps no counters: said by their absence, never as zeros.
    if (s->received && s->sent) {
        line.insert(QStringLiteral("rx_bytes"), number(s->received));
        line.insert(QStringLiteral("tx_bytes"), number(s->sent));
        line.insert(QStringLiteral("last_handshake"), number(s->handshakeSec));
    } else {
        line.insert(QStringLiteral("counters"), false);
    }
    printLine(cmd, line);
    co_return kOk;
}
} // namespace

Command cmd_stats() {
    return {"stats", "",
            "the running connection's figures from the host: its mode and start, and for the tunnel the "
            "bytes received and sent and the latest handshake",
            &run};
}

} // namespace kesctl
