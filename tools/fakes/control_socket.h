#pragma once
// The fake tunnel service's configuration socket on Linux: a thread that answers each
// connection's request as tunnel_counters.h says, until the socket is destroyed.
#include "tunnel_counters.h"

#include <string>
#include <thread>

namespace kes::fakes {

class ControlSocket {
  public:
    ControlSocket() = default;
    ControlSocket(const ControlSocket&) = delete;
    ControlSocket& operator=(const ControlSocket&) = delete;
    ~ControlSocket();
    // Listens at `path` (any length: bound from inside its folder); false when it cannot.
    bool start(const std::string& path, FakeCounters counters);

  private:
    void serve();
    std::string path_;
    FakeCounters counters_;
    int listen_ = -1;
    int stop_[2] = {-1, -1};
    std::thread thread_;
};

} // namespace kes::fakes
