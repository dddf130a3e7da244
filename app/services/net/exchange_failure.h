#pragma once
// The last exchange with the service that failed on our side, said for a person who can act on
// it: the address tried and what happened ("connection refused", "TLS verification failed: ...",
// "timed out after 12 s"), in English. The user sees only the reply's fixed texts; this is for
// the tools and logs that must say more than "网络异常".
#include <QString>
#include <optional>

namespace kes::net {

struct ExchangeFailure {
    QString url;    // without user info or query
    QString reason; // what happened
    bool timedOut = false;

    QString text() const { return url + QStringLiteral(": ") + reason; }
};

// Called by the exchanges when one fails on our side.
void recordFailure(ExchangeFailure failure);
// The latest one since the process started or forgetFailures() was called.
std::optional<ExchangeFailure> lastFailure();
void forgetFailures();

} // namespace kes::net
