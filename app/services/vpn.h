#pragma once
// The library's side of the tunnel and proxy operations on the host's channel. Every operation
// completes: failures become false (or the disconnected status) plus, for connect, connectProxy and
// disconnect, a user-readable message in the call's own result.
#include "channel/vpn_contract.h"

#include <QCoroTask>
#include <QString>
#include <optional>

namespace kes {

// What one connect, connectProxy or disconnect came to: done, or not and (mostly) why. Each call
// has its own, so calls that overlap (a sign-out's disconnect during a connect) cannot change the
// reason another one shows.
struct VpnResult {
    bool ok = false;
    std::optional<QString> message; // the user-readable reason, when not ok and there is one

    explicit operator bool() const { return ok; }
};

class Vpn {
  public:
    static QCoro::Task<VpnResult> connect(QString conf);      // 30 s limit
    static QCoro::Task<VpnResult> connectProxy(QString conf); // sing-box JSON, no limit
    static QCoro::Task<bool> setProxy();                      // system proxy -> 127.0.0.1:<local proxy port>
    static QCoro::Task<VpnResult> disconnect();               // 15 s limit
    static QCoro::Task<QString> status();                     // the disconnected text on any failure
    // Whether the host runs the fallback proxy; false on failure.
    static QCoro::Task<bool> proxyRunning();
    // The start at sign-in registered (on) or removed by the host; false when it could not.
    static QCoro::Task<bool> setLogonStart(bool on);
    // The host's status text, or nothing when the query failed (error, no handler, not a text),
    // for the callers that must not take a failed query for a disconnected host.
    static QCoro::Task<std::optional<QString>> queryStatus();
    // The running connection's figures (2 s limit); nothing when nothing runs or the query
    // failed (a host without the method, an error, no answer in time).
    static QCoro::Task<std::optional<vpn::SessionStats>> stats();
};

} // namespace kes
