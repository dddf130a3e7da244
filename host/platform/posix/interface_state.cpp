#include "host/platform/posix/interface_state.h"

#include <cstring>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kes::host::standin {

InterfaceState interfaceState(const std::string& name) {
    if (name.empty() || name.size() >= IFNAMSIZ)
        return InterfaceState::Missing;
    // A socket, not /sys/class/net: sysfs may show another namespace than the one we run in.
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return InterfaceState::Missing;
    ifreq request{};
    std::memcpy(request.ifr_name, name.c_str(), name.size());
    const bool known = ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    ::close(fd);
    if (!known)
        return InterfaceState::Missing;
    const unsigned up = IFF_UP | IFF_RUNNING;
    return (static_cast<unsigned>(request.ifr_flags) & up) == up ? InterfaceState::Up : InterfaceState::Down;
}

} // namespace kes::host::standin
