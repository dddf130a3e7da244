#pragma once
// Small servers and clients on 127.0.0.1 for the tests of the fakes, on Linux and Windows: an
// HTTP echo that answers the caller's address, and a GET through a proxy.
#include "net.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace kes::test {

// A listener on 127.0.0.1 and a free port; throws when there is none.
fakes::net::Socket listenLoopback(std::uint16_t& port);
// The next connection (with a 5 s receive limit), polled so that `stop` ends the wait:
// kNoSocket then.
fakes::net::Socket acceptUntil(fakes::net::Socket listener, const std::atomic<bool>& stop, sockaddr_in* peer);
// A port that was free a moment ago.
std::uint16_t freePort();

class EchoServer {
  public:
    EchoServer();
    ~EchoServer();
    std::uint16_t port() const { return port_; }

  private:
    void run();
    std::uint16_t port_ = 0; // before fd_: the listener's set-up fills it in
    fakes::net::Socket fd_ = fakes::net::kNoSocket;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// GET `url` (http://127.0.0.1:port/path) through the HTTP proxy on 127.0.0.1:`proxyPort`,
// as an absolute-URI request or inside a CONNECT tunnel; the body, or "" on any failure.
std::string fetchThroughProxy(std::uint16_t proxyPort, std::uint16_t targetPort, bool tunnel);

} // namespace kes::test
