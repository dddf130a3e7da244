#include "tests/support/loopback_namespace.h"

#include <cerrno>
#include <cstring>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kes::test {

QString enterLoopbackNamespace() {
    if (unshare(CLONE_NEWNET) != 0)
        return QStringLiteral("cannot make a network namespace: ") + QString::fromLocal8Bit(std::strerror(errno));
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return QStringLiteral("no socket in the new namespace: ") + QString::fromLocal8Bit(std::strerror(errno));
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    QString error;
    if (ioctl(fd, SIOCGIFFLAGS, &request) != 0)
        error = QStringLiteral("cannot read the loopback's flags: ") + QString::fromLocal8Bit(std::strerror(errno));
    else {
        request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
        if (ioctl(fd, SIOCSIFFLAGS, &request) != 0)
            error = QStringLiteral("cannot bring the loopback up: ") + QString::fromLocal8Bit(std::strerror(errno));
    }
    close(fd);
    return error;
}

} // namespace kes::test
