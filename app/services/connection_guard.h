#pragma once
// The exit probes of the guard: who does the outside world think we are? Each probe uses a
// client of its own for one request and never fails: a failure yields nothing (or false).
#include <QCoroTask>
#include <QString>
#include <optional>

namespace kes {

// The caller's public address from an echo: plain text (trimmed), or with jsonIp the "ip" member
// of a JSON object. Direct connection, short limits.
QCoro::Task<std::optional<QString>> probeExitIp(QString url, bool jsonIp = false);

// True when the URL answers 200 or 204. Direct connection.
QCoro::Task<bool> probeReach(QString url);

// The address the service echo sees through the local fallback proxy.
QCoro::Task<std::optional<QString>> probeExitIpViaProxy();

// The service echo: ServiceOrigin + "/api/echo".
QString serviceEchoUrl();

} // namespace kes
