#pragma once
// The socket calls of the fakes that differ between BSD sockets and Winsock (net_posix.cpp,
// win32/net_win32.cpp). The calls both have alike (bind, connect, listen, getaddrinfo,
// inet_pton, inet_ntop) are used directly.
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

#include <chrono>
#include <cstddef>
#include <string>

namespace kes::fakes::net {

#ifdef _WIN32
using Socket = SOCKET;
#else
using Socket = int;
#endif
inline constexpr Socket kNoSocket = static_cast<Socket>(-1);

// Once per process, before any other call (Winsock's start; a closed peer is no signal).
bool start();
// A stream socket that started programs do not inherit; kNoSocket when none can be made.
Socket open(int family);
void close(Socket s);
// A listener may take its port back while old connections on it linger (POSIX only: on Windows
// the option would let a second listener take a port in use).
void reuseAddress(Socket s);
// What the last failed call said.
std::string lastError();

bool sendAll(Socket s, const char* data, std::size_t n);
inline bool sendAll(Socket s, const std::string& data) {
    return sendAll(s, data.data(), data.size());
}
// Bytes read; 0 when the peer closed, negative on an error or past the receive limit.
long receive(Socket s, char* buf, std::size_t n);
void shutdownSend(Socket s);
// Zero: no limit. The send limit also bounds a connect where the system honours it (Linux).
void setReceiveLimit(Socket s, std::chrono::milliseconds limit);
void setSendLimit(Socket s, std::chrono::milliseconds limit);
// Blocks until `a` or `b` can be read (or was closed): 0 or 1; -1 on an error.
int waitEither(Socket a, Socket b);
// Waits at most `limit` for a connection; kNoSocket when none came or the failure passes
// (too many open files), with `fatal` set when the listener is broken.
Socket acceptNext(Socket listener, std::chrono::milliseconds limit, bool& fatal);

// 127.0.0.0/8 or ::1: the only peers the fakes talk to.
bool isLoopback(const sockaddr* a);
// An IPv4 or IPv6 literal (IPv4 only when `v4Only`).
bool isIpLiteral(const std::string& text, bool v4Only = false);

} // namespace kes::fakes::net
