#pragma once
// The fakes talk to loopback peers only; this is the one test for it.
#include <sys/socket.h>

namespace kes::fakes {

// 127.0.0.0/8 or ::1.
bool isLoopback(const sockaddr* a);

} // namespace kes::fakes
