#include "https_post.h"

#include "net.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <netdb.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace kes::fakes {

namespace {
struct Url {
    std::string host;
    std::string port = "443";
    std::string target = "/";
};

bool parseHttpsUrl(const std::string& url, Url& out) {
    const std::string scheme = "https://";
    if (url.compare(0, scheme.size(), scheme) != 0)
        return false;
    std::string rest = url.substr(scheme.size());
    auto slash = rest.find('/');
    std::string authority = rest.substr(0, slash);
    if (slash != std::string::npos)
        out.target = rest.substr(slash);
    if (!authority.empty() && authority[0] == '[') {
        auto close = authority.find(']');
        if (close == std::string::npos)
            return false;
        out.host = authority.substr(1, close - 1);
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':')
                return false;
            out.port = authority.substr(close + 2);
        }
    } else {
        auto colon = authority.rfind(':');
        out.host = authority.substr(0, colon);
        if (colon != std::string::npos)
            out.port = authority.substr(colon + 1);
    }
    return !out.host.empty() && !out.port.empty();
}

int dial(const Url& u, std::chrono::milliseconds limit, std::string& error) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(u.host.c_str(), u.port.c_str(), &hints, &found) != 0 || !found) {
        error = "cannot resolve " + u.host;
        return -1;
    }
    int fd = -1;
    for (addrinfo* a = found; a; a = a->ai_next) {
        if (!net::isLoopback(a->ai_addr)) {
            error = "refusing a report to a non-loopback address";
            continue;
        }
        fd = socket(a->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            continue;
        timeval tv{static_cast<time_t>(limit.count() / 1000),
                   static_cast<suseconds_t>((limit.count() % 1000) * 1000)};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
        if (connect(fd, a->ai_addr, a->ai_addrlen) == 0)
            break;
        error = "cannot connect to " + u.host + ":" + u.port;
        close(fd);
        fd = -1;
    }
    freeaddrinfo(found);
    return fd;
}

std::string sslError() {
    unsigned long e = ERR_get_error();
    char buf[256];
    ERR_error_string_n(e, buf, sizeof buf);
    return buf;
}
} // namespace

PostResult httpsPost(const std::string& url, const std::string& json, std::chrono::milliseconds limit) {
    Url u;
    if (!parseHttpsUrl(url, u))
        return {false, "not an https URL: " + url};
    std::string error;
    int fd = dial(u, limit, error);
    if (fd < 0)
        return {false, error};

    // No system-wide OpenSSL configuration: nothing in it concerns one loopback report.
    OPENSSL_init_ssl(OPENSSL_INIT_NO_LOAD_CONFIG, nullptr);
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> ctx(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
    // Reports go to loopback only, which no public CA certifies: the dev CA alone is trusted
    // when it is given (and loading the system bundle would cost more than the report).
    if (const char* ca = std::getenv("KES_EXTRA_CA"); ca && *ca) {
        if (SSL_CTX_load_verify_locations(ctx.get(), ca, nullptr) != 1) {
            close(fd);
            return {false, std::string("cannot load KES_EXTRA_CA: ") + sslError()};
        }
    } else {
        SSL_CTX_set_default_verify_paths(ctx.get());
    }
    std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(ctx.get()), SSL_free);
    SSL_set_fd(ssl.get(), fd);
    unsigned char ip[16];
    bool isIp = inet_pton(AF_INET, u.host.c_str(), ip) == 1 || inet_pton(AF_INET6, u.host.c_str(), ip) == 1;
    if (isIp) {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl.get()), u.host.c_str());
    } else {
        SSL_set_tlsext_host_name(ssl.get(), u.host.c_str());
        SSL_set1_host(ssl.get(), u.host.c_str());
    }
    PostResult result;
    if (SSL_connect(ssl.get()) != 1) {
        result.error = "TLS handshake failed: " + sslError();
    } else {
        std::string request =
            "POST " + u.target + " HTTP/1.1\r\nHost: " + u.host + ":" + u.port +
            "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(json.size()) +
            "\r\nConnection: close\r\n\r\n" + json;
        if (SSL_write(ssl.get(), request.data(), static_cast<int>(request.size())) <= 0) {
            result.error = "cannot send the report";
        } else {
            std::string head;
            char buf[1024];
            int n;
            while (head.find("\r\n") == std::string::npos && (n = SSL_read(ssl.get(), buf, sizeof buf)) > 0)
                head.append(buf, static_cast<std::size_t>(n));
            // "HTTP/1.1 200 OK"
            auto sp = head.find(' ');
            result.ok = sp != std::string::npos && head.size() > sp + 1 && head[sp + 1] == '2';
            if (!result.ok)
                result.error = "report answered: " + head.substr(0, head.find("\r\n"));
        }
        SSL_shutdown(ssl.get());
    }
    close(fd);
    return result;
}

} // namespace kes::fakes
