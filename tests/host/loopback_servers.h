#pragma once
// Small servers on 127.0.0.1 for the stand-in tests: an HTTP echo that answers the caller's
// address, and an HTTPS server (its own throw-away CA) that records the bodies POSTed to it.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kes::test {

// A port that was free a moment ago.
std::uint16_t freePort();

class EchoServer {
  public:
    EchoServer();
    ~EchoServer();
    std::uint16_t port() const { return port_; }

  private:
    void run();
    std::uint16_t port_ = 0; // before fd_: the listener's set-up fills it in
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

class HttpsRecorder {
  public:
    // Makes a CA and a certificate for 127.0.0.1 in `dir` with the openssl tool.
    explicit HttpsRecorder(const std::string& dir);
    ~HttpsRecorder();
    std::string url(const std::string& path) const;
    const std::string& caFile() const { return caFile_; }
    std::vector<std::string> bodies();
    // Waits (bounded, real time) until `n` bodies arrived.
    bool waitFor(std::size_t n);

  private:
    void run();
    std::string caFile_;
    void* ctx_ = nullptr;
    int fd_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex mu_;
    std::vector<std::string> bodies_;
    std::thread thread_;
};

} // namespace kes::test

namespace kes::test {

// GET `url` (http://127.0.0.1:port/path) through the HTTP proxy on 127.0.0.1:`proxyPort`,
// as an absolute-URI request or inside a CONNECT tunnel; the body, or "" on any failure.
std::string fetchThroughProxy(std::uint16_t proxyPort, std::uint16_t targetPort, bool tunnel);

} // namespace kes::test
