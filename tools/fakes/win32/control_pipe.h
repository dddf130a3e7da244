#pragma once
// The fake tunnel service's configuration pipe on Windows: a thread that answers each client's
// request as tunnel_counters.h says, until the pipe is destroyed.
#include "tunnel_counters.h"

#include <string>
#include <thread>
#include <windows.h>

namespace kes::fakes {

class ControlPipe {
  public:
    ControlPipe() = default;
    ControlPipe(const ControlPipe&) = delete;
    ControlPipe& operator=(const ControlPipe&) = delete;
    ~ControlPipe();
    void start(const std::string& tunnel, FakeCounters counters);

  private:
    void serve();
    std::wstring name_;
    FakeCounters counters_;
    HANDLE stop_ = nullptr;
    std::thread thread_;
};

} // namespace kes::fakes
