#include "loopback_servers.h"

#include <chrono>
#include <stdexcept>

namespace kes::test {

namespace net = fakes::net;

namespace {
// Once per process (Winsock's start).
const bool kNetStarted = net::start();
} // namespace

net::Socket listenLoopback(std::uint16_t& port) {
    net::Socket fd = net::open(AF_INET);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (!kNetStarted || fd == net::kNoSocket || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        ::listen(fd, 64) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        throw std::runtime_error("cannot listen on loopback");
    port = ntohs(a.sin_port);
    return fd;
}

net::Socket acceptUntil(net::Socket listener, const std::atomic<bool>& stop, sockaddr_in* peer) {
    while (!stop) {
        bool fatal = false;
        net::Socket c = net::acceptNext(listener, std::chrono::milliseconds(50), fatal);
        if (fatal)
            return net::kNoSocket;
        if (c == net::kNoSocket)
            continue;
        socklen_t len = sizeof *peer;
        ::getpeername(c, reinterpret_cast<sockaddr*>(peer), &len);
        net::setReceiveLimit(c, std::chrono::seconds(5));
        return c;
    }
    return net::kNoSocket;
}

std::uint16_t freePort() {
    std::uint16_t port = 0;
    net::close(listenLoopback(port));
    return port;
}

EchoServer::EchoServer() : fd_(listenLoopback(port_)), thread_([this] { run(); }) {}

EchoServer::~EchoServer() {
    stop_ = true;
    thread_.join();
    net::close(fd_);
}

void EchoServer::run() {
    for (;;) {
        sockaddr_in peer{};
        net::Socket c = acceptUntil(fd_, stop_, &peer);
        if (c == net::kNoSocket)
            return;
        std::string head;
        char buf[2048];
        long n;
        while (head.find("\r\n\r\n") == std::string::npos && (n = net::receive(c, buf, sizeof buf)) > 0)
            head.append(buf, static_cast<std::size_t>(n));
        char ip[INET_ADDRSTRLEN];
        ::inet_ntop(AF_INET, &peer.sin_addr, ip, sizeof ip);
        std::string body = ip;
        std::string reply =
            "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
            "\r\nConnection: close\r\n\r\n" + body;
        net::sendAll(c, reply);
        net::close(c);
    }
}

std::string fetchThroughProxy(std::uint16_t proxyPort, std::uint16_t targetPort, bool tunnel) {
    net::Socket fd = net::open(AF_INET);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(proxyPort);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    net::setReceiveLimit(fd, std::chrono::seconds(5));
    if (fd == net::kNoSocket || ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        net::close(fd);
        return {};
    }
    std::string target = "127.0.0.1:" + std::to_string(targetPort);
    auto readAll = [fd](const std::string& until) {
        std::string data;
        char buf[2048];
        long n;
        while ((until.empty() || data.find(until) == std::string::npos) &&
               (n = net::receive(fd, buf, sizeof buf)) > 0)
            data.append(buf, static_cast<std::size_t>(n));
        return data;
    };
    std::string request;
    if (tunnel) {
        net::sendAll(fd, "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n\r\n");
        std::string head = readAll("\r\n\r\n");
        if (head.rfind("HTTP/1.1 200", 0) != 0) {
            net::close(fd);
            return {};
        }
        request = "GET /echo HTTP/1.1\r\nHost: " + target + "\r\nConnection: close\r\n\r\n";
    } else {
        request = "GET http://" + target + "/echo HTTP/1.1\r\nHost: " + target +
                  "\r\nProxy-Connection: keep-alive\r\n\r\n";
    }
    net::sendAll(fd, request);
    std::string reply = readAll("");
    net::close(fd);
    auto body = reply.find("\r\n\r\n");
    if (reply.rfind("HTTP/1.1 200", 0) != 0 || body == std::string::npos)
        return {};
    return reply.substr(body + 4);
}

} // namespace kes::test
