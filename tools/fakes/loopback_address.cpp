#include "net.h"

namespace kes::fakes::net {

bool isLoopback(const sockaddr* a) {
    if (a->sa_family == AF_INET)
        return (ntohl(reinterpret_cast<const sockaddr_in*>(a)->sin_addr.s_addr) >> 24) == 127;
    if (a->sa_family == AF_INET6) {
        const in6_addr& v6 = reinterpret_cast<const sockaddr_in6*>(a)->sin6_addr;
        return IN6_IS_ADDR_LOOPBACK(&v6);
    }
    return false;
}

bool isIpLiteral(const std::string& text, bool v4Only) {
    unsigned char buf[16];
    if (::inet_pton(AF_INET, text.c_str(), buf) == 1)
        return true;
    return !v4Only && ::inet_pton(AF_INET6, text.c_str(), buf) == 1;
}

} // namespace kes::fakes::net
