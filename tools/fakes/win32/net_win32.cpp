#include "net.h"

#include <thread>

namespace kes::fakes::net {

namespace {
DWORD asDword(std::chrono::milliseconds limit) {
    return static_cast<DWORD>(limit.count());
}
} // namespace

bool start() {
    WSADATA data{};
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}

Socket open(int family) {
    // Not inherited: a proxy started from here must not keep our sockets open.
    return WSASocketW(family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                      WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
}

void close(Socket s) {
    ::closesocket(s);
}

void reuseAddress(Socket) {}

std::string lastError() {
    return "winsock error " + std::to_string(WSAGetLastError());
}

bool sendAll(Socket s, const char* data, std::size_t n) {
    while (n > 0) {
        int chunk = n > (1u << 30) ? (1 << 30) : static_cast<int>(n);
        int w = ::send(s, data, chunk, 0);
        if (w <= 0)
            return false;
        data += w;
        n -= static_cast<std::size_t>(w);
    }
    return true;
}

long receive(Socket s, char* buf, std::size_t n) {
    int chunk = n > (1u << 30) ? (1 << 30) : static_cast<int>(n);
    return ::recv(s, buf, chunk, 0);
}

void shutdownSend(Socket s) {
    ::shutdown(s, SD_SEND);
}

void setReceiveLimit(Socket s, std::chrono::milliseconds limit) {
    DWORD ms = asDword(limit);
    ::setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
}

void setSendLimit(Socket s, std::chrono::milliseconds limit) {
    DWORD ms = asDword(limit);
    ::setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
}

int waitEither(Socket a, Socket b) {
    WSAPOLLFD fds[2] = {{a, POLLRDNORM, 0}, {b, POLLRDNORM, 0}};
    if (WSAPoll(fds, 2, -1) < 0)
        return -1;
    for (int i = 0; i < 2; ++i)
        if (fds[i].revents & (POLLRDNORM | POLLHUP | POLLERR))
            return i;
    return -1;
}

Socket acceptNext(Socket listener, std::chrono::milliseconds limit, bool& fatal) {
    fatal = false;
    WSAPOLLFD p{listener, POLLRDNORM, 0};
    if (WSAPoll(&p, 1, limit.count() > 0 ? static_cast<INT>(limit.count()) : -1) <= 0)
        return kNoSocket;
    Socket c = ::accept(listener, nullptr, nullptr);
    if (c != INVALID_SOCKET)
        return c;
    int error = WSAGetLastError();
    if (error == WSAEMFILE || error == WSAENOBUFS)
        std::this_thread::sleep_for(std::chrono::milliseconds(10)); // until a relay ends
    else
        fatal = error != WSAECONNRESET && error != WSAEINTR;
    return kNoSocket;
}

} // namespace kes::fakes::net
