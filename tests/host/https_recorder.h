#pragma once
// An HTTPS server on 127.0.0.1 (its own throw-away CA, made with the openssl program) that
// records the bodies POSTed to it: the devservice's side of the fake wireguard's reports.
#include "net.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kes::test {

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
    fakes::net::Socket fd_ = fakes::net::kNoSocket;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex mu_;
    std::vector<std::string> bodies_;
    std::thread thread_;
};

} // namespace kes::test
