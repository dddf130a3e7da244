#pragma once
// Streaming MD5 and SHA-256 with lower-case hex output. One seam over the OS crypto library
// (OpenSSL's EVP on Linux, BCrypt on Windows): Qt's own digests are slower than the network
// (its SHA-256 several times, its MD5 than OpenSSL's).
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace kes::platform {

class Digest {
  public:
    enum class Algorithm { md5, sha256 };

    explicit Digest(Algorithm algorithm); // ready for update(); throws std::runtime_error when the
                                          // crypto library refuses
    ~Digest();
    Digest(Digest&&) noexcept;
    Digest& operator=(Digest&&) noexcept;
    Digest(const Digest&) = delete;
    Digest& operator=(const Digest&) = delete;

    void update(const void* data, std::size_t size);
    void update(std::string_view data) { update(data.data(), data.size()); }

    // The digest of everything fed so far, as lower-case hex (32 characters for MD5, 64 for
    // SHA-256); the object then starts over as if new.
    std::string final();

    static std::string of(Algorithm algorithm, std::string_view data);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

class Sha256 : public Digest {
  public:
    Sha256() : Digest(Algorithm::sha256) {}
    static std::string of(std::string_view data) { return Digest::of(Algorithm::sha256, data); }
};

class Md5 : public Digest {
  public:
    Md5() : Digest(Algorithm::md5) {}
    static std::string of(std::string_view data) { return Digest::of(Algorithm::md5, data); }
};

namespace detail {
std::string lowerHex(const unsigned char* bytes, std::size_t size);
}

} // namespace kes::platform
