#pragma once
// The state of a network interface in this process's network namespace, as the stand-in's
// service manager reads a real tunnel service.
#include <string>

namespace kes::host::standin {

enum class InterfaceState {
    Missing, // no such interface (or it cannot be asked)
    Down,
    Up, // administratively up and running (a tunnel device whose program holds it open)
};

InterfaceState interfaceState(const std::string& name);

} // namespace kes::host::standin
