#include "https_recorder.h"

#include "loopback_servers.h"

#include <chrono>
#include <cstdlib>
#include <openssl/ssl.h>
#include <stdexcept>

namespace kes::test {

namespace {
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
    fakes::net::close(fd_);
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
        fakes::net::Socket c = acceptUntil(fd_, stop_, &peer);
        if (c == fakes::net::kNoSocket)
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
        fakes::net::close(c);
    }
}

} // namespace kes::test
