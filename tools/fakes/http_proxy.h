#pragma once
// The fake sing-box's proxy: HTTP CONNECT and absolute-URI requests, and SOCKS5 CONNECT on a
// "mixed" inbound. Every outbound connection binds to the configured source address and may
// only go to loopback addresses, so the fake never sends anything off the machine.
#include "net.h"
#include "singbox_config.h"

namespace kes::fakes {

// Binds the inbound; kNoSocket (and a message on stderr) when it cannot.
net::Socket listenOn(const ProxyConfig& cfg);
// Serves until the process is stopped.
[[noreturn]] void serveProxy(net::Socket listener, const ProxyConfig& cfg);

} // namespace kes::fakes
