#include "net.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace kes::fakes::net {

namespace {
timeval asTimeval(std::chrono::milliseconds limit) {
    return {static_cast<time_t>(limit.count() / 1000),
            static_cast<suseconds_t>((limit.count() % 1000) * 1000)};
}
} // namespace

bool start() {
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}

Socket open(int family) {
    return ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
}

void close(Socket s) {
    ::close(s);
}

void reuseAddress(Socket s) {
    int one = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
}

std::string lastError() {
    return std::strerror(errno);
}

bool sendAll(Socket s, const char* data, std::size_t n) {
    while (n > 0) {
        ssize_t w = ::send(s, data, n, MSG_NOSIGNAL);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        data += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

long receive(Socket s, char* buf, std::size_t n) {
    for (;;) {
        ssize_t r = ::recv(s, buf, n, 0);
        if (r < 0 && errno == EINTR)
            continue;
        return static_cast<long>(r);
    }
}

void shutdownSend(Socket s) {
    ::shutdown(s, SHUT_WR);
}

void setReceiveLimit(Socket s, std::chrono::milliseconds limit) {
    timeval tv = asTimeval(limit);
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

void setSendLimit(Socket s, std::chrono::milliseconds limit) {
    timeval tv = asTimeval(limit);
    ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

int waitEither(Socket a, Socket b) {
    pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
    for (;;) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        for (int i = 0; i < 2; ++i)
            if (fds[i].revents & (POLLIN | POLLHUP | POLLERR))
                return i;
    }
}

Socket acceptNext(Socket listener, std::chrono::milliseconds limit, bool& fatal) {
    fatal = false;
    pollfd p{listener, POLLIN, 0};
    int ready = ::poll(&p, 1, limit.count() > 0 ? static_cast<int>(limit.count()) : -1);
    if (ready <= 0)
        return kNoSocket;
    Socket c = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (c >= 0)
        return c;
    if (errno == EMFILE || errno == ENFILE)
        std::this_thread::sleep_for(std::chrono::milliseconds(10)); // until a relay ends
    else
        fatal = errno != EINTR && errno != ECONNABORTED;
    return kNoSocket;
}

} // namespace kes::fakes::net
