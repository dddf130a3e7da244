#pragma once
// Streaming SHA-256 with lower-case hex output. One seam over the OS crypto library (OpenSSL's
// EVP on Linux, BCrypt on Windows): Qt's own SHA-256 is several times slower than the network.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace kes::platform {

class Sha256 {
  public:
    Sha256(); // ready for update(); throws std::runtime_error when the crypto library refuses
    ~Sha256();
    Sha256(Sha256&&) noexcept;
    Sha256& operator=(Sha256&&) noexcept;
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void update(const void* data, std::size_t size);
    void update(std::string_view data) { update(data.data(), data.size()); }

    // The digest of everything fed so far, as 64 lower-case hex characters; the object then
    // starts over as if new.
    std::string final();

    static std::string of(std::string_view data);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

namespace detail {
std::string lowerHex(const unsigned char* bytes, std::size_t size);
}

} // namespace kes::platform
