#include "http_proxy.h"

#include "fake_timing.h"
#include "net.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <thread>
#include <vector>

namespace kes::fakes {

namespace {
constexpr std::size_t kMaxHead = 64 * 1024;

using net::sendAll;
using net::Socket;

void answer(Socket fd, const std::string& status) {
    sendAll(fd, "HTTP/1.1 " + status + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
}

enum class Dial { Ok, NotLoopback, Failed };

Dial dial(const ProxyConfig& cfg, const std::string& host, const std::string& port, Socket& out) {
    if (cfg.outboundType == "block")
        return Dial::Failed;
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_family = cfg.bindAddress.empty() ? AF_UNSPEC : AF_INET;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0 || !found)
        return Dial::Failed;
    Dial result = Dial::Failed;
    for (addrinfo* a = found; a; a = a->ai_next) {
        if (!net::isLoopback(a->ai_addr)) {
            result = Dial::NotLoopback;
            continue;
        }
        Socket fd = net::open(a->ai_family);
        if (fd == net::kNoSocket)
            continue;
        if (!cfg.bindAddress.empty()) {
            sockaddr_in src{};
            src.sin_family = AF_INET;
            ::inet_pton(AF_INET, cfg.bindAddress.c_str(), &src.sin_addr);
            if (::bind(fd, reinterpret_cast<sockaddr*>(&src), sizeof src) != 0) {
                net::close(fd);
                continue;
            }
        }
        net::setSendLimit(fd, timing::kDialLimit);
        if (::connect(fd, a->ai_addr, static_cast<int>(a->ai_addrlen)) == 0) {
            net::setSendLimit(fd, std::chrono::milliseconds(0));
            out = fd;
            result = Dial::Ok;
            break;
        }
        net::close(fd);
    }
    ::freeaddrinfo(found);
    return result;
}

// Copies both ways until either side closes.
void relay(Socket a, Socket b) {
    const Socket ends[2] = {a, b};
    // Large reads: under wine every socket call is a round trip to its server (16 KiB ran at a
    // third of this speed there).
    std::vector<char> buf(256 * 1024);
    for (;;) {
        int i = net::waitEither(a, b);
        if (i < 0)
            return;
        long n = net::receive(ends[i], buf.data(), buf.size());
        if (n <= 0 || !sendAll(ends[1 - i], buf.data(), static_cast<std::size_t>(n))) {
            net::shutdownSend(ends[1 - i]);
            return;
        }
    }
}

bool splitHostPort(const std::string& authority, const std::string& defaultPort, std::string& host,
                   std::string& port) {
    if (!authority.empty() && authority[0] == '[') {
        auto close = authority.find(']');
        if (close == std::string::npos)
            return false;
        host = authority.substr(1, close - 1);
        port = close + 1 < authority.size() && authority[close + 1] == ':' ? authority.substr(close + 2)
                                                                           : defaultPort;
    } else {
        auto colon = authority.rfind(':');
        host = authority.substr(0, colon);
        port = colon == std::string::npos ? defaultPort : authority.substr(colon + 1);
    }
    return !host.empty() && !port.empty() && std::all_of(port.begin(), port.end(), ::isdigit);
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

void dialFailed(Socket client, Dial d) {
    answer(client, d == Dial::NotLoopback ? "403 Forbidden" : "502 Bad Gateway");
}

void untimed(Socket fd) {
    net::setReceiveLimit(fd, std::chrono::milliseconds(0));
}

void serveHttp(Socket client, const ProxyConfig& cfg, std::string buffered) {
    while (buffered.find("\r\n\r\n") == std::string::npos) {
        if (buffered.size() > kMaxHead)
            return answer(client, "431 Request Header Fields Too Large");
        char buf[4096];
        long n = net::receive(client, buf, sizeof buf);
        if (n <= 0)
            return;
        buffered.append(buf, static_cast<std::size_t>(n));
    }
    auto headEnd = buffered.find("\r\n\r\n");
    std::string head = buffered.substr(0, headEnd);
    std::string rest = buffered.substr(headEnd + 4);
    std::istringstream lines(head);
    std::string requestLine;
    std::getline(lines, requestLine);
    if (!requestLine.empty() && requestLine.back() == '\r')
        requestLine.pop_back();
    std::istringstream rl(requestLine);
    std::string method, target, version;
    rl >> method >> target >> version;
    if (method.empty() || target.empty() || version.rfind("HTTP/1.", 0) != 0)
        return answer(client, "400 Bad Request");

    std::string host, port;
    if (method == "CONNECT") {
        if (!splitHostPort(target, "443", host, port))
            return answer(client, "400 Bad Request");
        Socket upstream = net::kNoSocket;
        Dial d = dial(cfg, host, port, upstream);
        if (d != Dial::Ok)
            return dialFailed(client, d);
        untimed(client);
        if (sendAll(client, "HTTP/1.1 200 Connection established\r\n\r\n") &&
            (rest.empty() || sendAll(upstream, rest)))
            relay(client, upstream);
        net::close(upstream);
        return;
    }

    const std::string scheme = "http://";
    if (lower(target.substr(0, scheme.size())) != scheme)
        return answer(client, "400 Bad Request");
    std::string afterScheme = target.substr(scheme.size());
    auto slash = afterScheme.find('/');
    std::string authority = afterScheme.substr(0, slash);
    std::string path = slash == std::string::npos ? "/" : afterScheme.substr(slash);
    if (!splitHostPort(authority, "80", host, port))
        return answer(client, "400 Bad Request");

    // Origin form upstream, one request per connection, no proxy headers passed on.
    std::string out = method + " " + path + " " + version + "\r\n";
    std::string line;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string name = lower(line.substr(0, line.find(':')));
        if (name == "proxy-connection" || name == "proxy-authorization" || name == "connection" ||
            name == "keep-alive")
            continue;
        out += line + "\r\n";
    }
    out += "Connection: close\r\n\r\n";
    Socket upstream = net::kNoSocket;
    Dial d = dial(cfg, host, port, upstream);
    if (d != Dial::Ok)
        return dialFailed(client, d);
    untimed(client);
    if (sendAll(upstream, out) && (rest.empty() || sendAll(upstream, rest)))
        relay(client, upstream);
    net::close(upstream);
}

// SOCKS5, no authentication, CONNECT only.
void serveSocks(Socket client, const ProxyConfig& cfg, std::string buffered) {
    auto need = [&](std::size_t n) {
        while (buffered.size() < n) {
            char buf[512];
            long r = net::receive(client, buf, sizeof buf);
            if (r <= 0)
                return false;
            buffered.append(buf, static_cast<std::size_t>(r));
        }
        return true;
    };
    if (!need(2) || !need(2 + static_cast<unsigned char>(buffered[1])))
        return;
    std::string methods = buffered.substr(2, static_cast<unsigned char>(buffered[1]));
    buffered.erase(0, 2 + methods.size());
    if (methods.find('\0') == std::string::npos) {
        sendAll(client, std::string("\x05\xff", 2));
        return;
    }
    sendAll(client, std::string("\x05\x00", 2));
    if (!need(5))
        return;
    auto reply = [&](char code) {
        sendAll(client, std::string("\x05", 1) + code + std::string("\x00\x01\x00\x00\x00\x00\x00\x00", 8));
    };
    if (buffered[0] != 5 || buffered[1] != 1)
        return reply(7);
    std::string host;
    std::size_t at;
    unsigned char atyp = static_cast<unsigned char>(buffered[3]);
    if (atyp == 1) {
        if (!need(10))
            return;
        char text[INET_ADDRSTRLEN];
        ::inet_ntop(AF_INET, buffered.data() + 4, text, sizeof text);
        host = text;
        at = 8;
    } else if (atyp == 3) {
        std::size_t len = static_cast<unsigned char>(buffered[4]);
        if (!need(7 + len))
            return;
        host = buffered.substr(5, len);
        at = 5 + len;
    } else if (atyp == 4) {
        if (!need(22))
            return;
        char text[INET6_ADDRSTRLEN];
        ::inet_ntop(AF_INET6, buffered.data() + 4, text, sizeof text);
        host = text;
        at = 20;
    } else {
        return reply(8);
    }
    std::string port = std::to_string((static_cast<unsigned char>(buffered[at]) << 8) |
                                      static_cast<unsigned char>(buffered[at + 1]));
    buffered.erase(0, at + 2);
    Socket upstream = net::kNoSocket;
    Dial d = dial(cfg, host, port, upstream);
    if (d != Dial::Ok)
        return reply(d == Dial::NotLoopback ? 2 : 5);
    untimed(client);
    reply(0);
    if (buffered.empty() || sendAll(upstream, buffered))
        relay(client, upstream);
    net::close(upstream);
}

void serveClient(Socket client, ProxyConfig cfg) {
    // The request is read under a time limit; a relay then waits as long as both ends do.
    net::setReceiveLimit(client, timing::kRequestHeadLimit);
    char first[4096];
    long n = net::receive(client, first, sizeof first);
    if (n > 0) {
        std::string buffered(first, static_cast<std::size_t>(n));
        if (first[0] == 5 && cfg.socks) {
            serveSocks(client, cfg, std::move(buffered));
        } else {
            serveHttp(client, cfg, std::move(buffered));
        }
    }
    net::close(client);
}
} // namespace

net::Socket listenOn(const ProxyConfig& cfg) {
    sockaddr_storage addr{};
    int len = 0;
    auto* v4 = reinterpret_cast<sockaddr_in*>(&addr);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&addr);
    if (::inet_pton(AF_INET, cfg.listen.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(static_cast<uint16_t>(cfg.listenPort));
        len = sizeof *v4;
    } else if (::inet_pton(AF_INET6, cfg.listen.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(static_cast<uint16_t>(cfg.listenPort));
        len = sizeof *v6;
    } else {
        std::cerr << "sing-box: bad listen address\n";
        return net::kNoSocket;
    }
    if (!net::isLoopback(reinterpret_cast<sockaddr*>(&addr))) {
        std::cerr << "sing-box: this build listens on loopback addresses only\n";
        return net::kNoSocket;
    }
    Socket fd = net::open(addr.ss_family);
    if (fd != net::kNoSocket)
        net::reuseAddress(fd);
    if (fd == net::kNoSocket || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
        ::listen(fd, 128) != 0) {
        std::cerr << "sing-box: listen " << cfg.listen << ":" << cfg.listenPort << ": " << net::lastError()
                  << "\n";
        if (fd != net::kNoSocket)
            net::close(fd);
        return net::kNoSocket;
    }
    return fd;
}

void serveProxy(net::Socket listener, const ProxyConfig& cfg) {
    for (;;) {
        bool fatal = false;
        Socket client = net::acceptNext(listener, std::chrono::milliseconds(0), fatal);
        if (client == net::kNoSocket) {
            if (!fatal)
                continue;
            std::cerr << "sing-box: accept: " << net::lastError() << "\n";
            std::exit(1);
        }
        std::thread(serveClient, client, cfg).detach();
    }
}

} // namespace kes::fakes
