#include "common/digest.h"

#include <openssl/evp.h>
#include <stdexcept>

namespace kes::platform {

struct Digest::Impl {
    const EVP_MD* md;
    EVP_MD_CTX* ctx = nullptr;

    explicit Impl(Algorithm algorithm)
        : md(algorithm == Algorithm::md5 ? EVP_md5() : EVP_sha256()), ctx(EVP_MD_CTX_new()) {
        if (!ctx || !md)
            throw std::runtime_error("digest context unavailable");
        start();
    }
    ~Impl() { EVP_MD_CTX_free(ctx); }
    void start() {
        if (EVP_DigestInit_ex(ctx, md, nullptr) != 1)
            throw std::runtime_error("digest init failed");
    }
};

Digest::Digest(Algorithm algorithm) : impl_(std::make_unique<Impl>(algorithm)) {}
Digest::~Digest() = default;
Digest::Digest(Digest&&) noexcept = default;
Digest& Digest::operator=(Digest&&) noexcept = default;

void Digest::update(const void* data, std::size_t size) {
    if (size == 0)
        return;
    if (EVP_DigestUpdate(impl_->ctx, data, size) != 1)
        throw std::runtime_error("digest update failed");
}

std::string Digest::final() {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(impl_->ctx, out, &length) != 1 ||
        length != static_cast<unsigned int>(EVP_MD_get_size(impl_->md)))
        throw std::runtime_error("digest final failed");
    impl_->start();
    return detail::lowerHex(out, length);
}

} // namespace kes::platform
