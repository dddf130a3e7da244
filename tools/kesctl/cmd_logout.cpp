#include "tools/kesctl/command.h"
#include "tools/kesctl/output.h"

#include "app/services/api.h"
#include "app/services/net/exchange_failure.h"
#include "app/services/net/reply.h"
#include "app/services/store.h"

namespace kesctl {

namespace {
QCoro::Task<int> run(Context&) {
    const QString cmd = QStringLiteral("logout");
    const bool signedIn = kes::Store::token().has_value();
    // The sign-out's reply carries nothing; whether it arrived at all is what the person needs.
    co_await kes::Api::logout();
    const std::optional<kes::net::ExchangeFailure> unreached = kes::net::lastFailure();
    kes::Store::logout();
    if (signedIn && unreached) {
        // Forgotten here all the same: it must not be used again from this device.
        printFailure(
            cmd, unreached->timedOut ? kes::reply::kTimeoutText : kes::reply::kNetworkText,
            QStringLiteral("the token is forgotten here, but the service was not told (") +
                unreached->text() +
                QStringLiteral("): it counts this device as signed in until another device revokes it"),
            {{QStringLiteral("forgotten"), true}, {QStringLiteral("service_told"), false}});
        co_return kFailed;
    }
    printLine(cmd, QJsonObject{{QStringLiteral("ok"), true},
                               {QStringLiteral("forgotten"), signedIn},
                               {QStringLiteral("service_told"), signedIn}});
    co_return kOk;
}
} // namespace

Command cmd_logout() {
    return {"logout", "",
            "sign out at the service and forget the token (forgotten also when the service cannot be told, "
            "which fails the command)",
            &run};
}

} // namespace kesctl
