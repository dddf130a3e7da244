#pragma once
// The library's side of the tunnel and proxy operations on the host's channel. Every operation
// completes: failures become false (or the disconnected status) plus, for connect, connectProxy and
// disconnect, a user-readable message in lastError().
#include "channel/vpn_contract.h"

#include <QCoroTask>
#include <QString>
#include <optional>

namespace kes {

class Vpn {
  public:
    static QCoro::Task<bool> connect(QString conf);      // 30 s limit
    static QCoro::Task<bool> connectProxy(QString conf); // sing-box JSON, no limit
    static QCoro::Task<bool> setProxy();                 // system proxy -> 127.0.0.1:<local proxy port>
    static QCoro::Task<bool> disconnect();               // 15 s limit
    static QCoro::Task<QString> status();                // the disconnected text on any failure
    static QCoro::Task<bool> proxyRunning();             // the host runs the fallback proxy; false on failure
    // The host's status text, or nothing when the query failed (error, no handler, not a text),
    // for the callers that must not take a failed query for a disconnected host.
    static QCoro::Task<std::optional<QString>> queryStatus();
    // The running connection's figures (2 s limit); nothing when nothing runs or the query
    // failed (a host without the method, an error, no answer in time).
    static QCoro::Task<std::optional<vpn::SessionStats>> stats();

    // The message of the latest connect, connectProxy or disconnect that failed; each of them
    // clears it when it starts.
    static std::optional<QString> lastError();

  private:
    static std::optional<QString>& lastErrorSlot();
};

} // namespace kes
