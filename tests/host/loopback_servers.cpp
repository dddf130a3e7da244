#include "loopback_servers.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace kes::test {

namespace {
int listenLoopback(std::uint16_t& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 64) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        throw std::runtime_error("cannot listen on loopback");
    port = ntohs(a.sin_port);
    return fd;
}

// Accepts with a short poll so the destructor can stop the loop.
int acceptOne(int fd, const std::atomic<bool>& stop, sockaddr_in* peer) {
    while (!stop) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        socklen_t len = sizeof *peer;
        int c = ::accept4(fd, reinterpret_cast<sockaddr*>(peer), &len, SOCK_CLOEXEC);
        if (c >= 0) {
            timeval tv{5, 0};
            ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            return c;
        }
    }
    return -1;
}

std::size_t contentLength(const std::string& head) {
    for (const char* name : {"Content-Length:", "content-length:"}) {
        auto at = head.find(name);
        if (at != std::string::npos)
            return static_cast<std::size_t>(
                std::strtoul(head.c_str() + at + std::string(name).size(), nullptr, 10));
    }
    return 0;
}
} // namespace

std::uint16_t freePort() {
    std::uint16_t port = 0;
    ::close(listenLoopback(port));
    return port;
}

EchoServer::EchoServer() : fd_(listenLoopback(port_)), thread_([this] { run(); }) {}

EchoServer::~EchoServer() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
}

void EchoServer::run() {
    for (;;) {
        sockaddr_in peer{};
        int c = acceptOne(fd_, stop_, &peer);
        if (c < 0)
            return;
        std::string head;
        char buf[2048];
        ssize_t n;
        while (head.find("\r\n\r\n") == std::string::npos && (n = ::recv(c, buf, sizeof buf, 0)) > 0)
            head.append(buf, static_cast<std::size_t>(n));
        char ip[INET_ADDRSTRLEN];
        ::inet_ntop(AF_INET, &peer.sin_addr, ip, sizeof ip);
        std::string body = ip;
        std::string reply =
            "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
            "\r\nConnection: close\r\n\r\n" + body;
        ::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
        ::close(c);
    }
}

HttpsRecorder::HttpsRecorder(const std::string& dir) {
    caFile_ = dir + "/ca.pem";
    const std::string cmd =
        "cd '" + dir +
        "' && "
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 -subj "
        "/CN=kes-test-ca "
        "-keyout ca.key -out ca.pem && "
        "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -subj /CN=127.0.0.1 "
        "-keyout server.key -out server.csr && "
        "printf 'subjectAltName=IP:127.0.0.1\\nbasicConstraints=CA:FALSE\\n' > ext.cnf && "
        "openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -extfile ext.cnf "
        "-out server.pem";
    if (std::system(("(" + cmd + ") >/dev/null 2>&1").c_str()) != 0)
        throw std::runtime_error("openssl could not make the test certificates");
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (SSL_CTX_use_certificate_file(ctx, (dir + "/server.pem").c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, (dir + "/server.key").c_str(), SSL_FILETYPE_PEM) != 1)
        throw std::runtime_error("cannot load the test certificate");
    ctx_ = ctx;
    fd_ = listenLoopback(port_);
    thread_ = std::thread([this] { run(); });
}

HttpsRecorder::~HttpsRecorder() {
    stop_ = true;
    thread_.join();
    ::close(fd_);
    SSL_CTX_free(static_cast<SSL_CTX*>(ctx_));
}

std::string HttpsRecorder::url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> HttpsRecorder::bodies() {
    std::lock_guard l(mu_);
    return bodies_;
}

bool HttpsRecorder::waitFor(std::size_t n) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (bodies().size() >= n)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

void HttpsRecorder::run() {
    for (;;) {
        sockaddr_in peer{};
        int c = acceptOne(fd_, stop_, &peer);
        if (c < 0)
            return;
        SSL* ssl = SSL_new(static_cast<SSL_CTX*>(ctx_));
        SSL_set_fd(ssl, c);
        if (SSL_accept(ssl) == 1) {
            std::string data;
            char buf[4096];
            int n;
            std::size_t headEnd;
            while ((headEnd = data.find("\r\n\r\n")) == std::string::npos &&
                   (n = SSL_read(ssl, buf, sizeof buf)) > 0)
                data.append(buf, static_cast<std::size_t>(n));
            if (headEnd != std::string::npos) {
                std::size_t want = contentLength(data.substr(0, headEnd));
                while (data.size() < headEnd + 4 + want && (n = SSL_read(ssl, buf, sizeof buf)) > 0)
                    data.append(buf, static_cast<std::size_t>(n));
                {
                    std::lock_guard l(mu_);
                    bodies_.push_back(data.substr(headEnd + 4, want));
                }
                const std::string ok = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}";
                SSL_write(ssl, ok.data(), static_cast<int>(ok.size()));
            }
            SSL_shutdown(ssl);
        }
        SSL_free(ssl);
        ::close(c);
    }
}

} // namespace kes::test

namespace kes::test {

std::string fetchThroughProxy(std::uint16_t proxyPort, std::uint16_t targetPort, bool tunnel) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(proxyPort);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval tv{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(fd);
        return {};
    }
    std::string target = "127.0.0.1:" + std::to_string(targetPort);
    auto readAll = [fd](const std::string& until) {
        std::string data;
        char buf[2048];
        ssize_t n;
        while ((until.empty() || data.find(until) == std::string::npos) &&
               (n = ::recv(fd, buf, sizeof buf, 0)) > 0)
            data.append(buf, static_cast<std::size_t>(n));
        return data;
    };
    std::string request;
    if (tunnel) {
        std::string connect = "CONNECT " + target + " HTTP/1.1\r\nHost: " + target + "\r\n\r\n";
        ::send(fd, connect.data(), connect.size(), MSG_NOSIGNAL);
        std::string head = readAll("\r\n\r\n");
        if (head.rfind("HTTP/1.1 200", 0) != 0) {
            ::close(fd);
            return {};
        }
        request = "GET /echo HTTP/1.1\r\nHost: " + target + "\r\nConnection: close\r\n\r\n";
    } else {
        request = "GET http://" + target + "/echo HTTP/1.1\r\nHost: " + target +
                  "\r\nProxy-Connection: keep-alive\r\n\r\n";
    }
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string reply = readAll("");
    ::close(fd);
    auto body = reply.find("\r\n\r\n");
    if (reply.rfind("HTTP/1.1 200", 0) != 0 || body == std::string::npos)
        return {};
    return reply.substr(body + 4);
}

} // namespace kes::test
